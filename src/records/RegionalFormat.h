#pragma once

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace sdx::records {

// What the user's regional settings say about typing numbers, dates and times. Read
// afresh from the locale passed in every time, so a change of the settings counts at
// the next keystroke.
struct Separators
{
    QString decimal; // "," German, "." English
    QChar date; // '.' German, '/' English
    QChar time; // ':' in both
};
Separators separatorsOf(const QLocale& locale);

// A date, a date and time, or a time alone (on day 0 of the store's dates) as the user
// types it: day, month and year in the order of the locale's short date format,
// separated by its date separator (or / - .), with the blanks the format puts after
// them ("1997. 07. 12."), a two-digit year 30..99 meaning 19xx and 00..29 meaning
// 20xx, a missing year meaning this year; the time as H:mm or H:mm:ss with the
// locale's time separator or ':', with AM/PM or the locale's day-half word before or
// after it. Where date and time share their separator (Finnish "12.7.1997 14.33") the
// second of two words is the time, and a word alone is a time when it has the time
// form's look (two-digit minutes and seconds). Anything the record page shows reads
// back too. Nothing when it is not a valid date or time (31.02.97 is none).
std::optional<QDateTime> parseUserDateTime(const QString& text, const QLocale& locale);

// A number as the user types it: optional sign, digits with the locale's decimal
// separator, optional exponent e or E. Blanks around it are ignored; group separators
// are not part of a number here. Kept in extended precision so that the range bounds
// of the store's number types compare exactly.
std::optional<long double> parseUserNumber(const QString& text, const QLocale& locale);

} // namespace sdx::records
