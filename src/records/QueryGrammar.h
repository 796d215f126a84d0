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

// The condition of the command line's examples ("FIELD=EXAMPLE"), in the store's filter
// syntax, every example one term and all of them joined by " And ". The command line is
// strict where the window's find mode is lenient: an example the record page's field
// checks would refuse (a number out of range, a date that is none), a name its list does
// not hold, an unknown field or one that would add no term at all throws AppError
// (number 2) naming the field, the value and what the field takes, so that a wrong
// example never selects every record. The same field given twice: both must hold.
// Values end up in the condition as its literals; the store's compiler binds them.
QString commandLineCondition(const QStringList& arguments, const LookupRowsOf& lookupRows, const QLocale& locale);

} // namespace sdx::records
