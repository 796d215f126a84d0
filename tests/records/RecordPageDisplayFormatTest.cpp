/*
 * Checks how a field value becomes the text shown on the record page, and how typed text becomes a
 * value again. displayText() and parseInput() take the value or text with the field type and
 * mostly a locale, and the tests run them with German and US settings. Text that cannot become a
 * value of the field raises an AppError whose number tells the kind of failure.
 */
#include "records/DisplayFormat.h"

#include "platform/AppError.h"
#include "platform/NativePath.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace sdx::records {
namespace {

using namespace catalogue;

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

TEST(RecordPageDisplayFormatTest, NumbersHaveNoGroupSeparators)
{
    EXPECT_EQ(displayText(1234567, dbLong, kGerman), QStringLiteral("1234567"));
    EXPECT_EQ(displayText(-32768, dbInteger, kUs), QStringLiteral("-32768"));
    EXPECT_EQ(displayText(2.5, dbDouble, kGerman), QStringLiteral("2,5"));
    EXPECT_EQ(displayText(2.5, dbDouble, kUs), QStringLiteral("2.5"));
}

TEST(RecordPageDisplayFormatTest, DatesFollowTheRegionalFormat)
{
    const QDateTime written(QDate(2024, 3, 7), QTime(14, 5, 9));
    // Four-digit years; the German form fits the date box's 19 characters exactly.
    EXPECT_EQ(displayText(written, dbDate, kGerman), QStringLiteral("07.03.2024 14:05:09"));
    EXPECT_EQ(displayText(written, dbDate, kUs), QStringLiteral("3/7/2024 2:05:09 PM"));
    // A date at midnight shows without time; a play time without a date.
    EXPECT_EQ(displayText(QDateTime(QDate(2024, 3, 7), QTime(0, 0)), dbDate, kGerman), QStringLiteral("07.03.2024"));
    // A play time is a length: 24-hour digits even where the clock has AM and PM.
    const QDateTime playTime(QDate(1899, 12, 30), QTime(0, 3, 25));
    EXPECT_EQ(displayText(playTime, dbDate, kGerman), QStringLiteral("00:03:25"));
    EXPECT_EQ(displayText(playTime, dbDate, kUs), QStringLiteral("00:03:25"));
    EXPECT_EQ(displayText(QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59)), dbDate, kUs), QStringLiteral("23:59:59"));
}

TEST(RecordPageDisplayFormatTest, NullShowsEmptyAndYesNoForLyrics)
{
    // An invalid QVariant stands for a null field. It shows nothing for Lyrics either, rather than
    // No.
    EXPECT_EQ(displayText(QVariant(), dbLong, kGerman), QString());
    EXPECT_EQ(displayText(QVariant(), dbDate, kGerman), QString());
    EXPECT_EQ(yesNoText(true), QStringLiteral("Yes"));
    EXPECT_EQ(yesNoText(false), QStringLiteral("No"));
    EXPECT_EQ(yesNoText(QVariant()), QString());
}

TEST(RecordPageDisplayFormatTest, ParsesWhatItShows)
{
    const QDateTime written(QDate(2024, 3, 7), QTime(14, 5, 9));
    for (const QLocale& locale : { kGerman, kUs }) {
        // Equality holds because the shown text keeps the seconds and a four-digit year; a play
        // time comes back on 30 December 1899.
        EXPECT_EQ(parseInput(displayText(written, dbDate, locale), dbDate, locale).toDateTime(), written);
        EXPECT_EQ(parseInput(displayText(123456, dbLong, locale), dbLong, locale).toInt(), 123456);
        const QDateTime playTime(QDate(1899, 12, 30), QTime(0, 3, 25));
        EXPECT_EQ(parseInput(displayText(playTime, dbDate, locale), dbDate, locale).toDateTime(), playTime);
    }
    // Empty input gives an invalid QVariant, the null value, while blanks around a text are part
    // of it and stay.
    EXPECT_FALSE(parseInput(QString(), dbText, kGerman).isValid());
    EXPECT_EQ(parseInput(QStringLiteral(" a "), dbText, kGerman).toString(), QStringLiteral(" a "));
}

TEST(RecordPageDisplayFormatTest, RefusesTextThatIsNoValueOfTheField)
{
    try {
        parseInput(QStringLiteral("12abc"), dbLong, kGerman);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 13);
    }
    try {
        // 99999999999 is a number but exceeds the 32-bit limit of 2147483647, so the error number
        // is 6 and not the 13 given for text that is no number.
        parseInput(QStringLiteral("99999999999"), dbLong, kGerman);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_THROW(parseInput(QStringLiteral("not a date"), dbDate, kGerman), AppError);
}

TEST(RecordPageDisplayFormatTest, AFileNameThatIsNotUtf8ShowsItsLettersNotPrivateUseCharacters)
{
    // The bytes E4, 93 and 94 are not valid UTF-8 here and have to show as ä and the curly quotes,
    // as in Windows-1252. A hex escape runs on to the first character that is no hex digit, so a
    // name with a letter from a to f right after one would change the byte.
    const QString stored = platform::decodePath(QByteArray("/music/M\xe4rsche/\x93Hit\x94.mid"));
    EXPECT_EQ(displayText(stored, dbText), QString::fromUtf8("/music/Märsche/\u201cHit\u201d.mid"));
}

} // namespace
} // namespace sdx::records
