#pragma once

#include "catalogue/FieldType.h"

#include <QString>

#include <vector>

namespace sdx::catalogue {

class CatalogueBackend;

// One field of a sort text: its name as the table spells it, whether it orders by the
// text collation (text and memo fields) and its direction.
struct SortTerm
{
    QString field;
    bool text = false;
    bool descending = false;
};

// The fields of a sort text such as "[Title]", "[Title] DESC" or "[Tempo] ASC, [Title]",
// checked against the table's definition; empty for an empty text. Throws AppError for
// a text that is not a sort text or names an unknown field.
std::vector<SortTerm> sortTerms(const QString& sortText, const TableDef& table);

// The SQL ORDER BY list of the terms: only field names of the table reach the SQL;
// texts order by the text collation. The row key is appended so that equal values
// keep a fixed order. No terms give the stored order.
QString orderByClause(const std::vector<SortTerm>& terms, const QString& keyColumn);
// The same in the SQL of a backend.
QString orderByClause(const std::vector<SortTerm>& terms, const QString& keyColumn, const CatalogueBackend& backend);

// Both steps above at once.
QString orderByClause(const QString& sortText, const TableDef& table, const QString& keyColumn);

} // namespace sdx::catalogue
