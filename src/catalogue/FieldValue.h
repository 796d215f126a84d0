#pragma once

#include "catalogue/FieldType.h"

#include <QVariant>

namespace sdx::catalogue {

// Conversion between the values callers hand the store and what a column holds.
// Yes/No is stored as -1/0, Date/Time as the date number, texts as TEXT.

// The column value for a field; throws AppError 3163 for a text longer than its field,
// 6 for a number outside its field's range, 13 for a value of the wrong kind.
// A null (invalid or null QVariant) stays null, except Yes/No, which is No then.
QVariant toStorage(const FieldDef& field, const QVariant& value);

// The caller's value of a column: bool, int, double, QDateTime or QString; null stays
// an invalid QVariant.
QVariant fromStorage(const FieldDef& field, const QVariant& stored);

} // namespace sdx::catalogue
