#pragma once

#include "catalogue/FieldType.h"

#include <QString>

namespace sdx::catalogue {

// Turns a sort text such as "[Title]", "[Title] DESC" or "[Tempo] ASC, [Title]" into
// an SQL ORDER BY list. Only field names of the table (checked against its
// definition) reach the SQL; texts order case-insensitively. The row key is appended
// so that equal values keep a fixed order. An empty text gives the stored order.
// Throws AppError for a text that is not a sort text or names an unknown field.
QString orderByClause(const QString& sortText, const TableDef& table, const QString& keyColumn);

} // namespace sdx::catalogue
