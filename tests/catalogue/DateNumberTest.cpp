/*
 * Checks the conversion between date-times and day numbers, where 0.0 is midnight on 30 December
 * 1899, the whole part counts days and the fraction is the time of day.
 */
#include "catalogue/DateNumber.h"

#include <gtest/gtest.h>

using namespace sdx::catalogue;

namespace {

struct DateCase
{
    QDateTime value;
    double number;
};

class DateNumbers : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateNumbers, ConvertBothWays)
{
    const DateCase& c = GetParam();
    EXPECT_DOUBLE_EQ(toDateNumber(c.value), c.number);
    EXPECT_EQ(fromDateNumber(c.number), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateNumbers,
    ::testing::Values(DateCase { QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0 },
        DateCase { QDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25 },
        // Before the epoch the fraction is still the time of day.
        DateCase { QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25 },
        DateCase { QDateTime(QDate(1997, 7, 12), QTime(0, 0)), 35623.0 },
        DateCase { QDateTime(QDate(2000, 1, 1), QTime(18, 0)), 36526.75 }));

TEST(DateNumbers, RoundsToTheMillisecondAcrossMidnight)
{
    // The number falls about 0.009 ms short of midnight, so rounding to the millisecond must carry
    // into the next day, not give 24:00 on the old one.
    EXPECT_EQ(fromDateNumber(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(fromDateNumber(1.0 + 1.0 / 86400.0), QDateTime(QDate(1899, 12, 31), QTime(0, 0, 1)));
}

} // namespace
