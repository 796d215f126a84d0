/*
 * Tests how values are checked and converted for the type and width of their field. The
 * parameterised cases go through a record set: add a record, set one field, save, return to the
 * record and read the field back. The later tests call toStorage directly, to see the width limits
 * of a lookup field, the error text and the raw form that is stored.
 */
#include "CatalogueFixture.h"

#include "catalogue/DateNumber.h"
#include "catalogue/FieldValue.h"
#include "catalogue/Schema.h"
#include "platform/ErrorNumbers.h"

#include <QDateTime>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::test::errorNumberOf;

namespace {

struct ValueCase
{
    const char* name;
    const char* field;
    QVariant value;
    int error; // 0 = stored
    QVariant readBack; // expected value() after update (ignored on error)
};

// CatalogueFixture is already a test fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class FieldTypes : public sdx::test::CatalogueFixture, public ::testing::WithParamInterface<ValueCase>
{
};

// Runs the same path for accepted and refused values. After a refusal the record is still saved,
// which shows that the error leaves the pending record usable and the field as it was.
TEST_P(FieldTypes, ValueIsCheckedAgainstItsFieldAndStoredUnchanged)
{
    const ValueCase& c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    auto set = open();
    set->addNew();
    // Gives the record a path before the tested field is set. In the LongName cases the tested
    // value replaces this one, or leaves it standing if refused.
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/a.mid"));
    const int error = errorNumberOf([&] { set->setValue(field, c.value); });
    ASSERT_EQ(error, c.error);
    set->update();
    // Moves to the record just saved, so that the value is read from there and not from the
    // pending edit.
    set->setBookmark(set->lastModified());
    if (c.error == 0) {
        EXPECT_EQ(set->value(field), c.readBack);
    } else {
        // A refused value is not stored, not even cut down to what fits.
        const QVariant stored = set->value(field);
        // Other fields were not set before the refusal, so they read as null, or as false in the
        // case of a yes/no field.
        if (field == QLatin1String("LongName"))
            EXPECT_EQ(stored.toString(), QStringLiteral("/midi/a.mid")); // the value set before
        else
            EXPECT_TRUE(!stored.isValid() || stored == QVariant(false)) << stored.toString().toStdString();
    }
}

const QString k255(255, QLatin1Char('x'));
const QString k256(256, QLatin1Char('x'));
// Each of these letters takes two bytes in UTF-8, so 50 of them are 100 bytes and fit a width of
// 50 only when characters are counted.
const QString k50(50, QChar(0x00e4));
const QString k51(51, QChar(0x00e4));
const QDateTime kDate(QDate(2024, 2, 29), QTime(13, 45, 30));
// Widths count characters, not UTF-16 units: an emoji is one character of two units.
const QString kNote = QString::fromUtf8("\xF0\x9F\x8E\xB5");
// These are 510 UTF-16 units, which a check on QString::size() would refuse.
const QString k255Notes = kNote.repeated(255);
const QString k256Notes = kNote.repeated(256);
// LongName holds a path of the platform's length: 4,096 bytes as the file system counts.
const QString kPath4096 = QLatin1Char('/') + QString(4095, QLatin1Char('x'));
const QString kPath4097 = QLatin1Char('/') + QString(4096, QLatin1Char('x'));
// Exactly at the limit, with 2,048 characters of two bytes. The next one has 2,049 characters, far
// below 4,096, but 4,098 bytes, so only a count of bytes refuses it.
const QString kUmlautPath4096 = QString(2048, QChar(0x00e4)); // two bytes each
const QString kUmlautPath4098 = QString(2049, QChar(0x00e4));

// Numbers are tested at both limits and one step beyond. Text is trimmed and converted if it holds
// a number, and a half goes to the even neighbour, so 120.5 is stored as 120. A time without a
// date reads back on 30 December 1899, day 0 of the day numbers.
INSTANTIATE_TEST_SUITE_P(Cases, FieldTypes,
    ::testing::Values(ValueCase { "Text255Fits", "Title", k255, 0, k255 },
        ValueCase { "Text256TooLong", "Title", k256, err::FieldTooSmall, {} },
        ValueCase { "KeySign256TooLong", "KeySign", k256, err::FieldTooSmall, {} },
        ValueCase { "Text255EmojiFit", "Title", k255Notes, 0, k255Notes },
        ValueCase { "Text256EmojiTooLong", "Title", k256Notes, err::FieldTooSmall, {} },
        ValueCase { "LongName4096BytesFit", "LongName", kPath4096, 0, kPath4096 },
        ValueCase { "LongName4097BytesTooLong", "LongName", kPath4097, err::FieldTooSmall, {} },
        ValueCase { "LongNameCountsBytes", "LongName", kUmlautPath4096, 0, kUmlautPath4096 },
        ValueCase { "LongNameCountsBytesTooLong", "LongName", kUmlautPath4098, err::FieldTooSmall, {} },
        ValueCase { "TextFromNumber", "Author", 42, 0, QStringLiteral("42") },
        ValueCase { "TextNull", "Title", QVariant(), 0, QVariant() },
        ValueCase { "MemoHasNoLimit", "Comments", QString(5000, QLatin1Char('m')), 0, QString(5000, QLatin1Char('m')) },
        ValueCase { "IntegerMax", "Tempo", 32767, 0, 32767 },
        ValueCase { "IntegerAboveMax", "Tempo", 32768, err::Overflow, {} },
        ValueCase { "IntegerMin", "Tempo", -32768, 0, -32768 },
        ValueCase { "IntegerBelowMin", "Tempo", -32769, err::Overflow, {} },
        ValueCase { "IntegerFromText", "Tempo", QStringLiteral(" 120 "), 0, 120 },
        ValueCase { "IntegerFromWord", "Tempo", QStringLiteral("fast"), err::TypeMismatch, {} },
        ValueCase { "IntegerFromDate", "Tempo", kDate, err::TypeMismatch, {} },
        ValueCase { "IntegerRoundsHalfToEven", "Tempo", 120.5, 0, 120 },
        ValueCase { "LongMax", "FileSize", 2147483647LL, 0, 2147483647 },
        ValueCase { "LongAboveMax", "FileSize", 2147483648LL, err::Overflow, {} },
        ValueCase { "LongMin", "FileSize", -2147483647LL - 1, 0, -2147483647 - 1 },
        ValueCase { "LongBelowMin", "FileSize", -2147483649LL, err::Overflow, {} },
        ValueCase { "LongUnsignedTooBig", "FileSize", 4294967295U, err::Overflow, {} },
        ValueCase { "YesNoTrue", "Lyrics", true, 0, true }, ValueCase { "YesNoFromMinusOne", "Lyrics", -1, 0, true },
        ValueCase { "YesNoFromZero", "Lyrics", 0, 0, false },
        ValueCase { "YesNoFromWord", "Lyrics", QStringLiteral("maybe"), err::TypeMismatch, {} },
        ValueCase { "DateTime", "LastDate", kDate, 0, kDate },
        ValueCase { "PlayTime", "LengthTime", QTime(0, 3, 25), 0, QDateTime(QDate(1899, 12, 30), QTime(0, 3, 25)) },
        ValueCase { "DateFromWord", "LastDate", QStringLiteral("yesterday"), err::TypeMismatch, {} },
        ValueCase { "DateNull", "LastDate", QVariant(), 0, QVariant() }),
    [](const auto& param) { return std::string(param.param.name); });

// The limit is tested on toStorage alone, without a database, with letters that take more than one
// byte.
TEST(LookupFieldWidth, StyleNameHoldsFiftyCharacters)
{
    const FieldDef* style = tabStyle().field(QStringLiteral("STYLE"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->size, 50);
    EXPECT_EQ(errorNumberOf([&] { toStorage(*style, k50); }), 0); // characters, not bytes
    EXPECT_EQ(errorNumberOf([&] { toStorage(*style, k51); }), err::FieldTooSmall);
}

TEST(LookupFieldWidth, TooLongTextNamesTheField)
{
    try {
        toStorage(*tabData().field(QStringLiteral("Title")), k256);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("Title")));
    }
}

// True is stored as -1, not 1. Noon adds half a day, so 12 July 1997 at 12:00 is 35623.5, and a
// time alone is just the fraction: 36 seconds of 86,400.
TEST(StoredForm, YesNoIsMinusOneAndDatesAreDayNumbers)
{
    // Dereferences the lookup without a check, so the name passed in must be a field of tabData.
    auto field = [](const char* name) { return *tabData().field(QString::fromLatin1(name)); };
    EXPECT_EQ(toStorage(field("Lyrics"), true), QVariant(-1));
    EXPECT_EQ(toStorage(field("Lyrics"), false), QVariant(0));
    EXPECT_DOUBLE_EQ(toStorage(field("LastDate"), QDateTime(QDate(1997, 7, 12), QTime(12, 0))).toDouble(), 35623.5);
    EXPECT_DOUBLE_EQ(toStorage(field("LengthTime"), QTime(0, 0, 36)).toDouble(), 36.0 / 86400.0);
}

} // namespace
