#pragma once

#include "catalogue/FieldType.h"

#include <QString>
#include <QVariantList>

namespace sdx::catalogue {

// A condition in the store's own syntax, e.g.
//   [Title] like 'Hel*' And [Tempo] = 120 And [LastDate] = 35623
// turned into an SQL WHERE clause whose values are all bound ("?"), never spliced.
// `like` follows the store's semantics through the SQL function sdx_like(value,
// pattern): case-insensitive (non-ASCII letters too), * any run, ? one character,
// # one digit; '%' and '_' are literal.
struct CompiledCondition
{
    QString sqlWhere; // empty for an empty condition
    QVariantList bindings;
};

// Throws AppError when the condition is not in the store's syntax.
CompiledCondition compileCondition(const QString& condition, const TableDef& table);

} // namespace sdx::catalogue
