/*
 * Turns stored field values into text in a locale's format and typed text back into stored values.
 * displayText and parseInput build their date and time patterns with the same helpers, so a date
 * is read in the form in which it is shown, and a change to one pattern affects both directions.
 * The field type picks the branch, and null corresponds to an empty text both ways. Text that does
 * not fit its type leaves parseInput as a thrown AppError.
 */
#include "records/DisplayFormat.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace sdx::records {
namespace {

using catalogue::FieldType;

// The date part that marks a value as a pure time: displayText leaves it out, and parseInput puts
// a time typed alone on it.
const QDate kDayZero(1899, 12, 30);

// The long time format with seconds, without the time zone the locale may append.
QString timeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

// A pure time stands for a play length 00:MM:SS, not a clock time: 24-hour digits with
// the locale's own separators, so a 12-hour locale does not show "12:04:05 AM".
QString playTimeFormat(const QLocale& locale)
{
    QString format = timeFormat(locale);
    // AP stands before A in the pattern so that both letters go; with A first, "h:mm:ss AP" would
    // keep a stray P.
    static const QRegularExpression dayHalf(QStringLiteral("\\s*(AP|ap|A|a)\\s*"));
    format.replace(dayHalf, QString());
    static const QRegularExpression hours(QStringLiteral("h+|H+"));
    format.replace(hours, QStringLiteral("HH"));
    return format.trimmed();
}

// The short date with a four-digit year, as a catalogue spans more than a century of
// file dates and the year must read back the same.
QString dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy"; without the test, a format that already has "yyyy" would
    // end up with eight letters.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QLocale plainNumbers(const QLocale& locale)
{
    QLocale result = locale;
    result.setNumberOptions(QLocale::OmitGroupSeparator);
    return result;
}

bool isNumeric(FieldType type)
{
    switch (type) {
    case catalogue::dbByte:
    case catalogue::dbInteger:
    case catalogue::dbLong:
    case catalogue::dbCurrency:
    case catalogue::dbSingle:
    case catalogue::dbDouble:
        return true;
    default:
        return false;
    }
}

AppError typeMismatch()
{
    return AppError(err::TypeMismatch, errorDescription(err::TypeMismatch));
}

} // namespace

QString displayText(const QVariant& value, FieldType type, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (type == catalogue::dbDate) {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return value.toString();
        // Tested before the midnight case below, so a play time of zero shows as zero hours,
        // minutes and seconds and not as a date.
        if (dt.date() == kDayZero)
            return locale.toString(dt.time(), playTimeFormat(locale));
        const QString date = locale.toString(dt.date(), dateFormat(locale));
        if (dt.time() == QTime(0, 0))
            return date;
        return date + QLatin1Char(' ') + locale.toString(dt.time(), timeFormat(locale));
    }
    if (type == catalogue::dbBoolean)
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    if (isNumeric(type)) {
        const QLocale numbers = plainNumbers(locale);
        // Up to 15 significant digits without trailing zeros, so 120.0 shows as "120".
        if (type == catalogue::dbSingle || type == catalogue::dbDouble || type == catalogue::dbCurrency)
            return numbers.toString(value.toDouble(), 'g', 15);
        return numbers.toString(value.toLongLong());
    }
    // A file name that is not UTF-8 (LongName) shows its bytes as readable letters.
    return platform::readablePath(value.toString());
}

QString yesNoText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
}

QVariant parseInput(const QString& text, FieldType type, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    // Text keeps its outer blanks, and blanks alone are a value; for the types below, blanks alone
    // mean null.
    if (type == catalogue::dbText || type == catalogue::dbMemo)
        return text.isEmpty() ? QVariant() : QVariant(text);
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    switch (type) {
    case catalogue::dbBoolean: {
        const qlonglong n = plainNumbers(locale).toLongLong(trimmed, &ok);
        if (!ok)
            throw typeMismatch();
        // A number other than zero counts as true, so "-1" as displayText writes it and a typed
        // "1" both do; a word such as "Yes" fails the conversion above.
        return QVariant(n != 0);
    }
    case catalogue::dbByte:
    case catalogue::dbInteger:
    case catalogue::dbLong: {
        const qlonglong n = plainNumbers(locale).toLongLong(trimmed, &ok);
        if (!ok)
            throw typeMismatch();
        // Parsed with 64 bits first, so 3000000000 is reported as an overflow; a number too long
        // even for qlonglong fails the parse and counts as a type mismatch.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw AppError(err::Overflow, errorDescription(err::Overflow));
        return QVariant(static_cast<int>(n)); // the store checks the field's own range
    }
    case catalogue::dbCurrency:
    case catalogue::dbSingle:
    case catalogue::dbDouble: {
        const double d = plainNumbers(locale).toDouble(trimmed, &ok);
        if (!ok)
            throw typeMismatch();
        return QVariant(d);
    }
    case catalogue::dbDate: {
        const QString time = timeFormat(locale);
        const QString date = dateFormat(locale);
        // The full form is tried first, then the date alone at midnight, then a time alone on day
        // zero; the first match wins.
        QDateTime dt = locale.toDateTime(trimmed, date + QLatin1Char(' ') + time);
        if (!dt.isValid()) {
            const QDate d = locale.toDate(trimmed, date);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        // The 24-hour form comes first, so in a 12-hour locale "12:04:05" is read as twelve hours,
        // and a text with AM or PM is left to the clock format.
        for (const QString& timeOnly : { playTimeFormat(locale), time }) {
            if (dt.isValid())
                break;
            const QTime t = locale.toTime(trimmed, timeOnly);
            if (t.isValid())
                dt = QDateTime(kDayZero, t);
        }
        if (!dt.isValid())
            throw typeMismatch();
        return QVariant(dt);
    }
    default:
        return QVariant(text);
    }
}

} // namespace sdx::records
