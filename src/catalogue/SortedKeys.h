#pragma once

#include "catalogue/SortOrder.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <vector>

namespace sdx::catalogue {

class CatalogueBackend;

// Which records of a table to read and in which order: a condition of the filter
// compiler (empty for all records) with its bound values, and sort terms (none for
// the stored order). The row key always comes last, so the order is fixed.
struct KeySelection
{
    QString table;
    QString keyColumn;
    QString where;
    QVariantList bindings;
    std::vector<SortTerm> terms;
    // The catalogue's backend; null for a catalogue file.
    const CatalogueBackend* backend = nullptr;
};

// The keys of the selected records in their order, read straight from the store. A
// server catalogue sorts on the server (its collation gives the same order).
// A sort by one field, as the windows give it, is done here: texts on collation sort
// keys (made on several threads for large sets) instead of the store comparing texts
// one pair at a time through the collation, numbers as they are. The order is exactly
// the store's ORDER BY (nulls first ascending, last descending; the key breaking
// ties); values it orders by rules of their own (a text that is not UTF-8, bytes,
// whole and real numbers in one field, a text in a number field) leave the sort to the
// store, as does every sort by several fields. Throws AppError.
std::vector<qint64> readSortedKeys(const QSqlDatabase& connection, const KeySelection& selection);

// The same always through the store's ORDER BY (for checking the above).
std::vector<qint64> readKeysInStoreOrder(const QSqlDatabase& connection, const KeySelection& selection);

} // namespace sdx::catalogue
