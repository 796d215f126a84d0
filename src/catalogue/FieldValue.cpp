/*
 * Turns callers' values into column values and back, with the field's type choosing the
 * conversion. On the way in, toStorage settles nulls itself and hands the rest to one converter
 * per kind of field, which returns the column value or throws. Whole-number, floating and Yes/No
 * fields share one way of reading a number out of a value. fromStorage does no range or width
 * checks of its own, as those are made on writing. Nothing is kept between calls, so the two can
 * be used in any order.
 */
#include "catalogue/FieldValue.h"

#include "catalogue/DateNumber.h"
#include "catalogue/TextWidth.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace sdx::catalogue {
namespace {

// Being noreturn, this can end a function that returns a value, as in dateValue and toStorage.
[[noreturn]] void typeMismatch(const FieldDef& field, const QVariant& value)
{
    throw AppError(err::TypeMismatch,
        QStringLiteral("Type mismatch: the value '%1' cannot be stored in the field '%2'.")
            .arg(value.toString(), field.name));
}

[[noreturn]] void overflow(const FieldDef& field, const QVariant& value)
{
    throw AppError(err::Overflow,
        QStringLiteral("Overflow: the value %1 is outside the range of the field '%2'.")
            .arg(value.toString(), field.name));
}

// Bool is left out on purpose, so each caller decides about it: asNumber gives -1 or 0, textValue
// a word, and dateValue refuses it.
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
}

// A number from a numeric value, a Yes/No value (-1/0) or a text holding a number in
// the program's own notation (a '.' decimal point, whatever the regional settings).
std::optional<double> asNumber(const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isNumberType(typeId))
        return value.toDouble();
    if (isText(typeId)) {
        bool ok = false;
        const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        // A text such as "inf" or "nan" parses successfully, so the finite test is what keeps it
        // from counting as a number.
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

// Gives a qint64 whatever the field's width. Integers are compared as integers; only the other
// kinds take the way through double.
QVariant wholeNumber(const FieldDef& field, const QVariant& value, qint64 low, qint64 high)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::LongLong || typeId == QMetaType::Long || typeId == QMetaType::Int
        || typeId == QMetaType::Short || typeId == QMetaType::Char || typeId == QMetaType::SChar) {
        const qint64 n = value.toLongLong();
        if (n < low || n > high)
            overflow(field, value);
        return n;
    }
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong || typeId == QMetaType::UInt
        || typeId == QMetaType::UShort || typeId == QMetaType::UChar) {
        const quint64 n = value.toULongLong();
        // The upper bound is enough, since every caller passes a low of 0 or less. Comparing
        // unsigned keeps a huge value from turning negative: 4294967295 for a dbLong field is
        // above 2147483647 and overflows.
        if (n > static_cast<quint64>(high))
            overflow(field, value);
        return static_cast<qint64>(n);
    }
    const std::optional<double> number = asNumber(value);
    if (!number)
        typeMismatch(field, value);
    // Fractions round to the nearest whole number, halves to the even one.
    const double rounded = std::nearbyint(*number);
    // The range is tested after rounding and before the cast, which is undefined for a double
    // outside qint64. For a dbByte field 255.4 becomes 255 and is kept, while 255.5 becomes 256
    // and overflows.
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        overflow(field, value);
    return static_cast<qint64>(rounded);
}

QVariant dateValue(const FieldDef& field, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            typeMismatch(field, value);
        return toDateNumber(value.toDateTime());
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            typeMismatch(field, value);
        return toDateNumber(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A pure time of day sits on day 0, as a play time does.
        if (!value.toTime().isValid())
            typeMismatch(field, value);
        return toDateNumber(QDateTime(QDate(1899, 12, 30), value.toTime()));
    default:
        break;
    }
    // A number is taken as a date number already and passes unchanged: 1.25 means 31 December
    // 1899, 06:00.
    if (isNumberType(value.typeId()))
        return value.toDouble();
    if (isText(value.typeId())) {
        // A text that carries a zone, such as a trailing Z, ends up as local time, because
        // toDateNumber converts before it counts days.
        const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (parsed.isValid())
            return toDateNumber(parsed);
    }
    typeMismatch(field, value);
}

// Numbers become text in the C locale with the fewest digits that read back as the same double, so
// 0.1 gives "0.1" and asNumber can read it again. Bytes are decoded as UTF-8.
QVariant textValue(const FieldDef& field, const QVariant& value)
{
    const int typeId = value.typeId();
    QString text;
    if (typeId == QMetaType::QString)
        text = value.toString();
    else if (typeId == QMetaType::QByteArray)
        text = QString::fromUtf8(value.toByteArray());
    else if (typeId == QMetaType::Double || typeId == QMetaType::Float)
        text = QLocale::c().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (isNumberType(typeId))
        text = value.toString();
    else if (typeId == QMetaType::Bool)
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else
        typeMismatch(field, value);
    // A text that is too wide is refused whole, never cut to fit.
    if (!fitsWidth(field, text)) {
        const QString unit
            = field.unit == WidthUnit::PathBytes ? QStringLiteral("bytes") : QStringLiteral("characters");
        // Each arg() fills the lowest-numbered marker left, so the unit goes last although %4
        // stands before %3 in the message.
        throw AppError(err::FieldTooSmall,
            QStringLiteral("The field '%1' is too small to accept the amount of data you attempted to add "
                           "(%2 %4, at most %3 fit). Try inserting or pasting less data.")
                .arg(field.name)
                .arg(widthTaken(field, text))
                .arg(field.size)
                .arg(unit));
    }
    return text;
}

QVariant booleanValue(const FieldDef& field, const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    if (isText(value.typeId())) {
        const QString text = value.toString().trimmed();
        for (const char* yes : { "True", "Yes", "On" }) {
            if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return -1;
        }
        for (const char* no : { "False", "No", "Off" }) {
            if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                return 0;
        }
    }
    // Words are tried first because asNumber knows only numerals. Here "0" gives 0, "2" gives -1,
    // and a word outside both lists is a type mismatch.
    const std::optional<double> number = asNumber(value);
    if (!number)
        typeMismatch(field, value);
    return *number != 0 ? -1 : 0;
}

} // namespace

QVariant toStorage(const FieldDef& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        if (field.type == dbBoolean)
            return 0;
        return QVariant();
    }
    switch (field.type) {
    case dbBoolean:
        return booleanValue(field, value);
    case dbByte:
        return wholeNumber(field, value, 0, 255);
    case dbInteger:
        return wholeNumber(field, value, -32768, 32767);
    case dbLong:
        return wholeNumber(field, value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case dbCurrency:
    case dbSingle:
    case dbDouble: {
        const std::optional<double> number = asNumber(value);
        if (!number)
            typeMismatch(field, value);
        // Only the magnitude is checked for dbSingle: 1e39 overflows, but a value within range is
        // kept as the double it came as, not rounded to float precision.
        if (field.type == dbSingle && std::fabs(*number) > std::numeric_limits<float>::max())
            overflow(field, value);
        return *number;
    }
    case dbDate:
        return dateValue(field, value);
    case dbText:
    case dbMemo:
        return textValue(field, value);
    }
    // Reached only for a type code outside the enum, since each listed case returns or throws.
    typeMismatch(field, value);
}

QVariant fromStorage(const FieldDef& field, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull()) {
        if (field.type == dbBoolean)
            return false;
        return QVariant();
    }
    switch (field.type) {
    case dbBoolean:
        // Any non-zero number reads as Yes, not just the -1 that toStorage writes.
        return stored.toLongLong() != 0;
    case dbByte:
    case dbInteger:
    case dbLong:
        // int is wide enough for all three types, given the ranges toStorage enforces.
        return stored.toInt();
    case dbCurrency:
    case dbSingle:
    case dbDouble:
        return stored.toDouble();
    case dbDate:
        return fromDateNumber(stored.toDouble());
    case dbText:
    case dbMemo:
        return stored.toString();
    }
    // An unlisted type code gives the column value back as it is, where toStorage would throw.
    return stored;
}

} // namespace sdx::catalogue
