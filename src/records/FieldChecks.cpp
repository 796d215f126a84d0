/*
 * Checks typed input for a field in two stages: single keystrokes as they come, then the whole
 * text. Both stages first sort the storage type into a TypeGroup. The key filter judges each
 * character alone, so "1-2" passes it for a whole number and is refused only by sfCheckFieldValue.
 * The overloads that take a Recordset look up the type by field name and hand over to the ones
 * that take a type. Types outside the number and date groups pass both stages unchecked.
 */
#include "records/FieldChecks.h"

#include "catalogue/FieldType.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/Toolkit.h"
#include "records/RegionalFormat.h"

namespace sdx::records {
namespace {

using namespace sdx::catalogue;

constexpr int kUnknownField = 3265; // the store's "Item not found in this collection."

int fieldTypeOf(const Recordset& recordset, const QString& field)
{
    // Names are compared without regard to case, and the set's own spelling is what goes to
    // fieldType.
    for (const QString& name : recordset.fieldNames()) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return recordset.fieldType(name);
    }
    throw AppError(kUnknownField, QStringLiteral("Item not found in this collection."));
}

bool isDigit(int key)
{
    return key >= '0' && key <= '9';
}

bool isSingleChar(const QString& text, int key)
{
    // The decimal point of a locale is a string; if it is longer than one character, no single key
    // can match it.
    return text.size() == 1 && text[0].unicode() == key;
}

ValueRange range(long double lowest, long double highest, const char* lowestText, const char* highestText)
{
    return { lowest, highest, QString::fromLatin1(lowestText), QString::fromLatin1(highestText) };
}

} // namespace

TypeGroup typeGroupOf(int fieldType)
{
    switch (fieldType) {
    case dbByte:
        return TypeGroup::SmallWhole;
    case dbInteger:
    case dbLong:
        return TypeGroup::Whole;
    case dbCurrency:
    case dbSingle:
    case dbDouble:
        return TypeGroup::Decimal;
    case dbDate:
        return TypeGroup::Date;
    default:
        return TypeGroup::Other;
    }
}

bool keyAccepted(int fieldType, int keyAscii, const QLocale& locale)
{
    const TypeGroup group = typeGroupOf(fieldType);
    if (group == TypeGroup::Other)
        return true;
    // Codes below 32 are control characters such as Backspace (8), which must get through or the
    // box could not be edited.
    if (isDigit(keyAscii) || keyAscii < 32)
        return true;
    const Separators sep = separatorsOf(locale);
    switch (group) {
    case TypeGroup::SmallWhole:
        // No minus sign here, as the range of dbByte starts at 0.
        return false;
    case TypeGroup::Whole:
        return keyAscii == '-';
    case TypeGroup::Decimal:
        return keyAscii == '-' || keyAscii == 'e' || keyAscii == 'E' || isSingleChar(sep.decimal, keyAscii);
    case TypeGroup::Date:
        // ':' as well: the value check takes it as a time separator in every locale,
        // and where the date and time separators are the same (Finnish ".") it is the
        // one way to mark a time.
        return keyAscii == ' ' || keyAscii == ':' || keyAscii == sep.date.unicode() || keyAscii == sep.time.unicode();
    case TypeGroup::Other:
        break;
    }
    return true;
}

int ifCheckKey(int fieldType, int ipKeyAscii, const QLocale& locale)
{
    if (keyAccepted(fieldType, ipKeyAscii, locale))
        return ipKeyAscii;
    toolkit().beep();
    return 0;
}

int ifCheckKey(const Recordset& recordset, const QString& spField, int ipKeyAscii, const QLocale& locale)
{
    return ifCheckKey(fieldTypeOf(recordset, spField), ipKeyAscii, locale);
}

// Must cover each type that typeGroupOf puts in SmallWhole, Whole or Decimal, because
// sfCheckFieldValue dereferences the result without testing it.
std::optional<ValueRange> rangeOf(int fieldType)
{
    switch (fieldType) {
    case dbByte:
        return range(0, 255, "0", "255");
    case dbInteger:
        return range(-32768, 32767, "-32768", "32767");
    case dbLong:
        return range(-2147483647.0L, 2147483647.0L, "-2147483647", "2147483647");
    case dbSingle:
        return range(-3.402823E+38L, 3.402823E+38L, "-3.402823E+38", "3.402823E+38");
    case dbDouble:
        return range(
            -1.79769313486231E+308L, 1.79769313486231E+308L, "-1.79769313486231E+308", "1.79769313486231E+308");
    case dbCurrency:
        return range(-922337203685477.5807L, 922337203685477.5807L, "-922337203685477.5807", "922337203685477.5807");
    default:
        return std::nullopt;
    }
}

QString boundText(const QString& cText, const QLocale& locale)
{
    QString text = cText;
    text.replace(u'.', locale.decimalPoint());
    // Only a leading minus is exchanged. With a decimal comma and a plain minus, "-3.402823E+38"
    // becomes "-3,402823E+38".
    if (text.startsWith(u'-'))
        text.replace(0, 1, locale.negativeSign());
    return text;
}

QString sfCheckFieldValue(int fieldType, const QString& spFieldValue, const QLocale& locale)
{
    switch (typeGroupOf(fieldType)) {
    case TypeGroup::Date:
        return parseUserDateTime(spFieldValue, locale) ? QString() : kMsgInvalidDate;
    case TypeGroup::SmallWhole:
    case TypeGroup::Whole:
    case TypeGroup::Decimal: {
        // An empty text has no digits and so gets the not-a-number message; an empty date is
        // refused likewise in the case above.
        const std::optional<long double> number = parseUserNumber(spFieldValue, locale);
        if (!number)
            return kMsgNotANumber;
        const ValueRange r = *rangeOf(fieldType);
        // For dbByte 255 passes and 256 gets the message. A number too large for a long double
        // comes back from parseUserNumber as an infinity, so it is reported here as out of range
        // and not as something other than a number.
        if (*number < r.lowest || *number > r.highest) {
            return QStringLiteral("Die eingegebene Zahl ist ungültig! Die Zahl muss zwischen ")
                + boundText(r.lowestText, locale) + QStringLiteral(" und ") + boundText(r.highestText, locale)
                + QStringLiteral(" liegen.");
        }
        return {};
    }
    case TypeGroup::Other:
        break;
    }
    return {};
}

QString sfCheckFieldValue(
    const Recordset& recordset, const QString& spField, const QString& spFieldValue, const QLocale& locale)
{
    return sfCheckFieldValue(fieldTypeOf(recordset, spField), spFieldValue, locale);
}

} // namespace sdx::records
