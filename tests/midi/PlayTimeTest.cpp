/*
 * Checks the conversion of a length and a tempo into a play time, its text and its seconds of the
 * day. The expected values follow minutes = length / (4 x tempo), rounded to four decimals, with
 * the fraction turned into whole seconds. More than 60 minutes gives 23:59:59, and a tempo of 0
 * gives no time but a message in the sink.
 */
#include "midi/PlayTime.h"

#include <gtest/gtest.h>

using namespace sdx::midi;

namespace {

struct TimeCase
{
    std::int32_t length;
    std::int16_t tempo;
    const char* text;
};

class ConvertTimeTable : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(ConvertTimeTable, PlayTimeText)
{
    CollectingSink sink;
    // The tempo is passed first, although a TimeCase lists the length first.
    const std::optional<PlayTime> time = ConvertTime(GetParam().tempo, GetParam().length, sink);
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(time->text(), GetParam().text);
    EXPECT_TRUE(sink.failures.empty());
}

// For example 1560 at tempo 120: 1560 / 480 = 3.25 minutes, and 2500 x 60 / 10000 = 15 seconds.
INSTANTIATE_TEST_SUITE_P(ConvertTime, ConvertTimeTable,
    ::testing::Values(TimeCase { 1440, 120, "00:03:00" }, TimeCase { 1560, 120, "00:03:15" },
        TimeCase { 1680, 120, "00:03:30" }, TimeCase { 100, 7, "00:03:34" }, // t = 3.5714, 5714 x 60 / 10000 = 34.284
        TimeCase { 10, 120, "00:00:01" }, // t = 0.0208
        TimeCase { 1, 400, "00:00:00" }, // t = 0.0006
        TimeCase { 0, 120, "00:00:00" }, TimeCase { 0, 3, "00:00:00" },
        TimeCase { 28800, 120, "00:60:00" }, // exactly 60 minutes stays
        TimeCase { 28801, 120, "23:59:59" }, // t = 60.0021
        TimeCase { 23999, 100, "00:59:59" }, TimeCase { 9, 200, "00:00:00" }, // 0.01125 -> 0.0113 (half up), 0 seconds
        TimeCase { 115199, 480 / 4, "23:59:59" }, // over an hour
        TimeCase { 2147483647, 400, "23:59:59" }));

TEST(ConvertTimeTest, RoundsToFourDecimalsBeforeTakingSeconds)
{
    CollectingSink sink;
    // 560 / 480 = 1.16666...: rounded 1.1667, 1667 x 60 / 10000 = 10.002 -> 10 seconds
    // (the unrounded minutes would give 9).
    EXPECT_EQ(ConvertTime(120, 560, sink)->text(), "00:01:10");
    // 59999 / 1000 = 59.999 -> 00:59:59; 60001 / 1000 = 60.001 -> beyond the hour.
    EXPECT_EQ(ConvertTime(250, 59999, sink)->text(), "00:59:59");
    EXPECT_EQ(ConvertTime(250, 60001, sink)->text(), "23:59:59");
    // A time beyond the hour is an ordinary result and reports no failure.
    EXPECT_TRUE(sink.failures.empty());
}

TEST(ConvertTimeTest, ZeroTempoIsReportedAndGivesNoTime)
{
    CollectingSink sink;
    EXPECT_FALSE(ConvertTime(0, 1440, sink).has_value());
    // A length of 0 does not excuse the zero tempo: this call adds a second message of its own.
    EXPECT_FALSE(ConvertTime(0, 0, sink).has_value());
    EXPECT_EQ(sink.messages(),
        (std::vector<std::string> { "Division by zero( modSonduvex.(Allgemein)_ConvertTime)",
            "Division by zero( modSonduvex.(Allgemein)_ConvertTime)" }));
}

TEST(ConvertTimeTest, TimeOfDayOfThePlayTime)
{
    EXPECT_EQ((PlayTime { 3, 15, false }).secondsOfDay(), 195);
    EXPECT_EQ((PlayTime { 60, 0, false }).secondsOfDay(), 3600);
    // The flag alone decides here: 23:59:59 is 86399 seconds, although minutes and seconds are 0.
    EXPECT_EQ((PlayTime { 0, 0, true }).secondsOfDay(), 86399);
}

} // namespace
