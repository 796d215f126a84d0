/*
 * Checks that dates and times can be read back from what the record page shows and from what a
 * user types in the style of a locale. The parameterised tests run the same checks for eight
 * locales, with the fixture handing its locale to parseUserDateTime(). The plain tests cover
 * Finnish, where dates and times share a separator, and Hungarian and Korean, whose dates contain
 * blanks. A date without a time gets midnight, and a time without a date gets 30 December 1899.
 */
#include "records/DisplayFormat.h"
#include "records/FieldChecks.h"
#include "records/RegionalFormat.h"

#include "catalogue/FieldType.h"

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

const QDate kDayZero(1899, 12, 30);

class RegionalDates : public ::testing::TestWithParam<const char*>
{
protected:
    QLocale locale() const { return QLocale(QString::fromLatin1(GetParam())); }
    std::optional<QDateTime> parsed(const QString& text) const { return parseUserDateTime(text, locale()); }
};

// What the record page shows reads back as the same value.
TEST_P(RegionalDates, WhatTheRecordPageShowsReadsBack)
{
    for (const QDateTime& value : { QDateTime(QDate(1997, 7, 12), QTime(14, 33, 5)),
             QDateTime(QDate(2003, 1, 2), QTime(0, 0)), QDateTime(kDayZero, QTime(0, 3, 22)) }) {
        const QString shown = displayText(value, catalogue::dbDate, locale());
        EXPECT_EQ(parsed(shown), value) << shown.toStdString();
    }
}

// A date, a time, or both, typed as the locale writes them in its short forms.
TEST_P(RegionalDates, TheLocalesShortFormsAreValues)
{
    // No seconds, because the short formats leave them out and the value read back could not be
    // equal.
    const QDateTime when(QDate(1997, 7, 12), QTime(14, 33));
    const QString both = locale().toString(when, QLocale::ShortFormat);
    const QString date = locale().toString(when.date(), QLocale::ShortFormat);
    const QString time = locale().toString(when.time(), QLocale::ShortFormat);
    EXPECT_EQ(parsed(both), when) << both.toStdString();
    EXPECT_EQ(parsed(date), QDateTime(when.date(), QTime(0, 0))) << date.toStdString();
    EXPECT_EQ(parsed(time), QDateTime(kDayZero, when.time())) << time.toStdString();
    EXPECT_TRUE(sfCheckFieldValue(catalogue::dbDate, both, locale()).isEmpty()) << both.toStdString();
}

// Every digit, separator and blank of those forms can be typed into a date box.
TEST_P(RegionalDates, EveryKeyOfTheShortFormsCanBeTyped)
{
    const QString both = locale().toString(QDateTime(QDate(1997, 7, 12), QTime(14, 33)), QLocale::ShortFormat);
    for (const QChar c : both) {
        if (!c.isLetter()) {
            EXPECT_TRUE(keyAccepted(catalogue::dbDate, c.unicode(), locale()))
                << both.toStdString() << " '" << c.toLatin1() << "'";
        }
    }
    EXPECT_TRUE(keyAccepted(catalogue::dbDate, ':', locale()));
}

TEST_P(RegionalDates, ImpossibleDatesAndTimesAreRefused)
{
    // Replacing the day turns 28 February into 31 February in the locale's own order and
    // separators.
    const QString date
        = locale().toString(QDate(1997, 2, 28), QLocale::ShortFormat).replace(QLatin1String("28"), QLatin1String("31"));
    EXPECT_FALSE(parsed(date)) << date.toStdString();
    EXPECT_FALSE(parsed(QStringLiteral("25:10")));
    EXPECT_FALSE(parsed(QStringLiteral("12:60")));
}

// The locale name becomes the end of the test name, so it has to be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, RegionalDates,
    ::testing::Values("de_DE", "en_US", "en_GB", "fi_FI", "hu_HU", "ko_KR", "fr_FR", "ja_JP"),
    [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// Finnish writes dates and times with the same separator: "d.M.yyyy H.mm".
TEST(RegionalDatesFinnish, TheSecondWordIsTheTimeAndAWordAloneIsATimeWhenItLooksLikeOne)
{
    const QLocale finnish(QStringLiteral("fi_FI"));
    // A word alone has to be judged by its numbers: 14.33 cannot be a day and a month, so it is a
    // time, while 12.7.97 cannot be a time with 97 seconds, so it is a date.
    const struct
    {
        const char* typed;
        QDateTime expected;
    } cases[] = {
        { "12.7.1997 14.33", QDateTime(QDate(1997, 7, 12), QTime(14, 33)) },
        { "12.7.1997 14:33", QDateTime(QDate(1997, 7, 12), QTime(14, 33)) },
        { "12.7.97 14.33.05", QDateTime(QDate(1997, 7, 12), QTime(14, 33, 5)) },
        { "14.33", QDateTime(kDayZero, QTime(14, 33)) },
        { "0.03.22", QDateTime(kDayZero, QTime(0, 3, 22)) },
        { "12.7.1997", QDateTime(QDate(1997, 7, 12), QTime(0, 0)) },
        { "12.7.97", QDateTime(QDate(1997, 7, 12), QTime(0, 0)) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUserDateTime(QString::fromLatin1(c.typed), finnish), c.expected) << c.typed;
    // Minute 73 spoils the whole input; the date before it is not returned alone.
    EXPECT_FALSE(parseUserDateTime(QStringLiteral("12.7.1997 14.73"), finnish));
}

// Hungarian and Korean short dates have blanks after their separators.
TEST(RegionalDatesWithBlanks, ADateWrittenWithBlanksIsOneDate)
{
    EXPECT_EQ(parseUserDateTime(QStringLiteral("1997. 07. 12."), QLocale(QStringLiteral("hu_HU"))),
        QDateTime(QDate(1997, 7, 12), QTime(0, 0)));
    EXPECT_EQ(parseUserDateTime(QStringLiteral("1997. 07. 12. 14:33"), QLocale(QStringLiteral("hu_HU"))),
        QDateTime(QDate(1997, 7, 12), QTime(14, 33)));
    // The Korean word before the time means PM, so 2:33 becomes 14:33, and the year 97 is read as
    // 1997. With blanks inside the date, the first blank cannot mark where the time begins.
    EXPECT_EQ(parseUserDateTime(QString::fromUtf8("97. 7. 12. 오후 2:33"), QLocale(QStringLiteral("ko_KR"))),
        QDateTime(QDate(1997, 7, 12), QTime(14, 33)));
}

} // namespace
} // namespace sdx::records
