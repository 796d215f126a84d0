/*
 * Checks typed field input at two stages: each key as it arrives, and the whole text afterwards.
 * ifCheckKey hands an accepted key back and turns a refused one into 0 with a beep;
 * sfCheckFieldValue returns an empty text for a good value and otherwise the German message for
 * the user. Both stages are needed, since a key can be fine while the text is not: a minus sign
 * passes for an integer, but "-" alone is no number. Type and locale decide in both, and the type
 * can also be taken from a recordset's field.
 */
#include "records/FieldChecks.h"

#include "catalogue/FieldType.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

using namespace sdx::catalogue;
using sdx::records::ifCheckKey;
using sdx::records::keyAccepted;
using sdx::records::sfCheckFieldValue;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

struct KeyCase
{
    int type;
    // Holds a character or a bare control code such as 8.
    char32_t key;
    QLocale locale;
    bool accepted;
};

class KeyTable : public ::testing::TestWithParam<KeyCase>
{
};

// A failure prints the key as a number, because a control code would not show as a character.
TEST_P(KeyTable, LetsThroughOnlyWhatCanBelongToTheType)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyAccepted(c.type, static_cast<int>(c.key), c.locale), c.accepted)
        << "type " << c.type << " key " << static_cast<int>(c.key) << " " << c.locale.name().toStdString();
}

// Control codes are tried up to 31, the last one below the blank, so editing keys such as
// backspace (8) work in every type. The blank itself passes for dates but not for numbers. For
// decimals only the locale's own separator passes, so a full stop is refused under German
// settings, although buildFindCondition reads one as a decimal sign there.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable,
    ::testing::Values(
        // byte: digits and control codes only
        KeyCase { dbByte, U'0', kGerman, true }, KeyCase { dbByte, U'9', kGerman, true },
        KeyCase { dbByte, U'-', kGerman, false }, KeyCase { dbByte, U' ', kGerman, false },
        KeyCase { dbByte, 8, kGerman, true }, KeyCase { dbByte, 31, kGerman, true },
        // integer, long: and the minus sign
        KeyCase { dbInteger, U'-', kGerman, true }, KeyCase { dbLong, U'-', kEnglish, true },
        KeyCase { dbInteger, U'a', kGerman, false }, KeyCase { dbInteger, U'e', kGerman, false },
        KeyCase { dbLong, U',', kGerman, false }, KeyCase { dbLong, U'.', kEnglish, false },
        KeyCase { dbInteger, U' ', kGerman, false }, KeyCase { dbInteger, U'+', kGerman, false },
        // decimal: the separator of the regional settings, e in either case
        KeyCase { dbDouble, U',', kGerman, true }, KeyCase { dbDouble, U'.', kGerman, false },
        KeyCase { dbSingle, U'.', kEnglish, true }, KeyCase { dbSingle, U',', kEnglish, false },
        KeyCase { dbCurrency, U'e', kGerman, true }, KeyCase { dbCurrency, U'E', kEnglish, true },
        KeyCase { dbDouble, U'-', kGerman, true }, KeyCase { dbDouble, U'x', kGerman, false },
        KeyCase { dbDouble, U' ', kEnglish, false },
        // date: the date and time separators and the blank between them
        KeyCase { dbDate, U'.', kGerman, true }, KeyCase { dbDate, U':', kGerman, true },
        KeyCase { dbDate, U' ', kGerman, true }, KeyCase { dbDate, U'/', kGerman, false },
        KeyCase { dbDate, U'/', kEnglish, true }, KeyCase { dbDate, U'.', kEnglish, false },
        KeyCase { dbDate, U'-', kGerman, false }, KeyCase { dbDate, U'a', kEnglish, false },
        KeyCase { dbDate, 8, kGerman, true }, KeyCase { dbDate, 33, kGerman, false },
        // everything else: every key
        KeyCase { dbText, U'a', kGerman, true }, KeyCase { dbText, U'ä', kGerman, true },
        KeyCase { dbMemo, U'-', kGerman, true }, KeyCase { dbBoolean, U'x', kGerman, true },
        KeyCase { dbText, 8, kEnglish, true }));

// The loop plays the part of the text box: a key that comes back as 0 is dropped, so "12a" leaves
// "12".
TEST(IfCheckKey, TypingIntoTheTempoBoxBeepsOnceForTheLetter)
{
    // The toolkit is not passed to ifCheckKey, so it has to exist before the first key for its
    // beep to be counted.
    sdx::test::ScriptedToolkit toolkit;
    QString typed;
    for (const QChar c : QStringLiteral("12a")) {
        const int key = ifCheckKey(dbInteger, c.unicode(), kGerman);
        if (key != 0)
            typed += QChar(key);
    }
    EXPECT_EQ(typed, QStringLiteral("12"));
    // Counted before the next call, which refuses another letter.
    EXPECT_EQ(toolkit.beeps(), 1);
    EXPECT_EQ(ifCheckKey(dbInteger, 'a', kGerman), 0);
}

// Each character must come back unchanged, including the blank and the colon between and within
// the parts.
TEST(IfCheckKey, DateUnderGermanSettingsTakesDateAndTime)
{
    sdx::test::ScriptedToolkit toolkit;
    for (const QChar c : QStringLiteral("12.07.97 14:33"))
        EXPECT_EQ(ifCheckKey(dbDate, c.unicode(), kGerman), c.unicode()) << QString(c).toStdString();
    EXPECT_EQ(toolkit.beeps(), 0);
}

struct ValueCase
{
    int type;
    const char* text;
    QLocale locale;
    // The full text shown to the user; empty when the value is accepted.
    const char* message;
};

class ValueTable : public ::testing::TestWithParam<ValueCase>
{
};

// The whole message is compared, so a text that is no number and a number outside the range are
// told apart.
TEST_P(ValueTable, NamesTheProblem)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(sfCheckFieldValue(c.type, QString::fromUtf8(c.text), c.locale), QString::fromUtf8(c.message)) << c.text;
}

// The parts are joined as string literals at compile time, so lo and hi must be literals too. They
// are written as the case's locale shows them, for example "3,402823E+38" in German.
#define RANGE(lo, hi) "Die eingegebene Zahl ist ungültig! Die Zahl muss zwischen " lo " und " hi " liegen."

// Bounds are inclusive, and the lowest long is -2147483647, so -2147483648 is refused. Currency is
// exact to the fourth decimal: 922337203685477.5807 passes and .5808 does not. A double has steps
// of 0.125 at that size and would hold both as the same number, so the comparison must not go
// through one. A number too large for a double, such as -1e309, gets the range message and not the
// one for text that is no number. Dates follow the leap year rule, with 2000 accepted and 1900
// refused, and may lack the year.
INSTANTIATE_TEST_SUITE_P(Values, ValueTable,
    ::testing::Values(
        // dates in the user's locale
        ValueCase { dbDate, "31.02.97", kGerman, "Geben Sie bitte ein gültiges Datum ein!" },
        ValueCase { dbDate, "12.07.97", kGerman, "" }, ValueCase { dbDate, "12.07.97 14:33", kGerman, "" },
        ValueCase { dbDate, "12.07.1997 14:33:59", kGerman, "" }, ValueCase { dbDate, "14:33", kGerman, "" },
        ValueCase { dbDate, "29.02.2000", kGerman, "" },
        ValueCase { dbDate, "29.02.1900", kGerman, "Geben Sie bitte ein gültiges Datum ein!" },
        ValueCase { dbDate, "12.07.97 25:00", kGerman, "Geben Sie bitte ein gültiges Datum ein!" },
        ValueCase { dbDate, "12.07.97 14:33 15:00", kGerman, "Geben Sie bitte ein gültiges Datum ein!" },
        ValueCase { dbDate, "13.07", kGerman, "" },
        ValueCase { dbDate, "12", kGerman, "Geben Sie bitte ein gültiges Datum ein!" },
        ValueCase { dbDate, "7/12/97 2:33 PM", kEnglish, "" },
        ValueCase { dbDate, "13/12/97", kEnglish, "Geben Sie bitte ein gültiges Datum ein!" },
        // not a number at all
        ValueCase { dbInteger, "-", kGerman, "Geben Sie bitte eine Zahl ein!" },
        ValueCase { dbLong, "12a", kGerman, "Geben Sie bitte eine Zahl ein!" },
        ValueCase { dbDouble, "1e", kEnglish, "Geben Sie bitte eine Zahl ein!" },
        ValueCase { dbDouble, "1.5", kGerman, "Geben Sie bitte eine Zahl ein!" },
        ValueCase { dbDouble, "1,5", kEnglish, "Geben Sie bitte eine Zahl ein!" },
        ValueCase { dbDouble, "1-2", kEnglish, "Geben Sie bitte eine Zahl ein!" },
        // numbers, bounds included
        ValueCase { dbByte, "255", kGerman, "" }, ValueCase { dbByte, "256", kGerman, RANGE("0", "255") },
        ValueCase { dbByte, "-1", kGerman, RANGE("0", "255") }, ValueCase { dbInteger, " 12 ", kGerman, "" },
        ValueCase { dbInteger, "32767", kGerman, "" }, ValueCase { dbInteger, "-32768", kGerman, "" },
        ValueCase { dbInteger, "32768", kGerman, RANGE("-32768", "32767") },
        ValueCase { dbInteger, "-32769", kEnglish, RANGE("-32768", "32767") },
        ValueCase { dbLong, "2147483647", kGerman, "" }, ValueCase { dbLong, "-2147483647", kGerman, "" },
        ValueCase { dbLong, "-2147483648", kGerman, RANGE("-2147483647", "2147483647") },
        ValueCase { dbLong, "2147483648", kGerman, RANGE("-2147483647", "2147483647") },
        ValueCase { dbDouble, "1e3", kGerman, "" }, ValueCase { dbDouble, "1E3", kGerman, "" },
        ValueCase { dbDouble, "-1,5e-3", kGerman, "" },
        // bounds in the user's number format
        ValueCase { dbSingle, "3,5E+38", kGerman, RANGE("-3,402823E+38", "3,402823E+38") },
        ValueCase { dbSingle, "3.402823E+38", kEnglish, "" },
        ValueCase { dbSingle, "3.4028231E+38", kEnglish, RANGE("-3.402823E+38", "3.402823E+38") },
        ValueCase { dbDouble, "-1e309", kEnglish, RANGE("-1.79769313486231E+308", "1.79769313486231E+308") },
        ValueCase { dbDouble, "1,79769313486231E+308", kGerman, "" },
        ValueCase { dbCurrency, "922337203685477.5807", kEnglish, "" },
        ValueCase {
            dbCurrency, "-922337203685477.5808", kEnglish, RANGE("-922337203685477.5807", "922337203685477.5807") },
        ValueCase {
            dbCurrency, "922337203685477,5808", kGerman, RANGE("-922337203685477,5807", "922337203685477,5807") },
        // other types never complain
        ValueCase { dbText, "31.02.97", kGerman, "" }, ValueCase { dbMemo, "-", kGerman, "" },
        ValueCase { dbBoolean, "maybe", kGerman, "" }));

#undef RANGE

// The lower-case "tempo" must find the field Tempo, so names are matched without regard to case.
// No record is added first: the type comes from the set's fields and needs no current record.
TEST(FieldChecksByName, ReadTheTypeFromTheRecordSet)
{
    sdx::test::ScriptedToolkit toolkit;
    sdx::test::TempCatalogue catalogue;
    const auto rs = Recordset::open(catalogue.open(), QStringLiteral("tabData"));
    EXPECT_EQ(ifCheckKey(*rs, QStringLiteral("tempo"), '-', kGerman), '-');
    EXPECT_EQ(ifCheckKey(*rs, QStringLiteral("Title"), 'x', kGerman), 'x');
    EXPECT_EQ(ifCheckKey(*rs, QStringLiteral("Tempo"), 'x', kGerman), 0);
    EXPECT_EQ(sfCheckFieldValue(*rs, QStringLiteral("LastDate"), QStringLiteral("31.02.97"), kGerman),
        QStringLiteral("Geben Sie bitte ein gültiges Datum ein!"));
    // The one beep belongs to the x refused for Tempo; the wrong date is answered with a message
    // and no sound.
    EXPECT_EQ(toolkit.beeps(), 1);
}

// An unknown name must not be treated like a type that accepts everything, or a misspelt field
// would switch its checks off unnoticed.
TEST(FieldChecksByName, AFieldTheSetDoesNotKnowIsAFailure)
{
    sdx::test::ScriptedToolkit toolkit;
    sdx::test::TempCatalogue catalogue;
    const auto rs = Recordset::open(catalogue.open(), QStringLiteral("tabData"));
    EXPECT_THROW(ifCheckKey(*rs, QStringLiteral("Nope"), 'x', kGerman), sdx::AppError);
    EXPECT_THROW(sfCheckFieldValue(*rs, QStringLiteral("Nope"), QStringLiteral("1"), kGerman), sdx::AppError);
}

} // namespace
