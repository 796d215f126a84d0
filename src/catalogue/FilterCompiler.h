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

// A value a feature keeps beside a table in a table of its own, keyed by the record
// (the music details): the condition names it like a field ("[Music.Notes] >= 100"),
// and a comparison on it holds for the records whose own row meets it:
//   ("<key>" IN (<keysSelect> WHERE <the comparison on column>) AND <rowCondition>)
// keysSelect selects the record keys of the feature's table (no WHERE clause), column
// is qualified as keysSelect names it, rowCondition (may be empty) is what the
// record's own row must meet as well (the feature's row was written for it as it is
// now). A record without such a row meets no comparison (Not in the condition negates
// that, too). Neighbouring comparisons on the same selection share one subquery.
struct DerivedField
{
    QString name;
    FieldType type = dbLong;
    QString column;
    QString keysSelect;
    QString rowCondition;
    // keysSelect gives each record at most once: comparisons joined by And may then
    // share one subquery (on a table of several rows per record they may not: two
    // programs are two rows).
    bool oneRowPerRecord = true;
};

// Makes the compiler know derived fields of a table (by the table's name); a name
// given again replaces the earlier one. Thread-safe.
void addDerivedFields(const QString& tableName, const QList<DerivedField>& fields);

} // namespace sdx::catalogue
