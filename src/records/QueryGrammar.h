#pragma once

#include "records/ConditionBuilder.h"

#include <QList>
#include <QLocale>
#include <QStringList>

#include <functional>

namespace sdx::records {

// The rows of the Style or Class list, by the field the list stands for (StyleID,
// ClassID), as the record page fills the list.
using LookupRowsOf = std::function<QList<FindExample::LookupRow>(const QString& field)>;

// The condition of the command line's examples in the store's filter syntax, all of
// them joined by " And " (a field given twice: both must hold). One example is
//   FIELD=EXAMPLE    as find mode reads the record page's box for FIELD: a text
//                    matches the beginning of the field in any letter case, with the
//                    wildcards * ? # [...]; a number or a date as the user's regional
//                    settings write it; Lyrics yes or no; Style and Class a list's name
//   FIELD!=EXAMPLE   every record the example does not match, empty fields too
//   FIELD=LOW..HIGH  numbers and dates, both ends included; either end may be left
//                    out (FileSize=..1000000, Tempo=120..)
//   FIELD<VALUE, FIELD<=VALUE, FIELD>VALUE, FIELD>=VALUE   numbers and dates
// A date is also read in ISO 8601 (2026-12-31, 2026-12-31T19:00:35, with "Z" or an
// offset as the JSON output writes it, turned into local time). A date without a time
// stands for that whole day (LastDate=2026-01-01 is the whole day, LastDate<=2026-01-01
// up to its end), a date and time for that second.
// The music examples (records/MusicExamples.h: Instrument, Drums, Notes, Channels,
// Karaoke, Standard) take the same forms.
// The command line is strict where the window's find mode is lenient: an example the
// record page's field checks would refuse (a number out of range, a date that is none),
// a name its list does not hold, an unknown field, a comparison the field cannot make
// or one that would add no term at all throws AppError (number 2) naming the field,
// the value and what the field takes, so that a wrong example never selects every
// record. Values end up in the condition as its literals, quotes doubled; the store's
// compiler (catalogue/FilterCompiler.h) binds every one of them.
QString commandLineCondition(const QStringList& arguments, const LookupRowsOf& lookupRows, const QLocale& locale);

} // namespace sdx::records
