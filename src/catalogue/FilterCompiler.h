#pragma once

#include "catalogue/FieldType.h"

#include <QString>
#include <QVariantList>

namespace sdx::catalogue {

class CatalogueBackend;

// A condition in the store's own syntax, e.g.
//   [Title] like 'Hel*' And [Tempo] = 120 And [LastDate] = 35623
// turned into an SQL WHERE clause whose values are all bound ("?"), never spliced.
// `like` follows the store's semantics through the SQL function sdx_like(value,
// pattern): case-insensitive (non-ASCII letters too), * any run, ? one character,
// # one digit; '%' and '_' are literal.
struct CompiledCondition
{
    // The expression to put after WHERE, columns quoted from the TableDef; empty for an
    // empty condition. Needs sdx_like (registerLikeFunction) on the connection.
    QString sqlWhere;
    QVariantList bindings;
};

// Also understood: Or, Not, parentheses, <> < > <= >=, Is [Not] Null, Not Like,
// #M/d/yyyy# dates, True/False. Throws AppError when the condition is not in the
// store's syntax (3075), names a field the table lacks (3070) or compares a field
// with a value of the wrong kind (3464).
CompiledCondition compileCondition(const QString& condition, const TableDef& table);
// The same for the catalogue of a backend (the SQL of its wildcard match and texts).
CompiledCondition compileCondition(const QString& condition, const TableDef& table, const CatalogueBackend& backend);

} // namespace sdx::catalogue
