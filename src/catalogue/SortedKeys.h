#pragma once

#include "catalogue/SortOrder.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <vector>

namespace sdx::catalogue {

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
};

// The keys of the selected records in their order, read straight from the store.
// A sort by one text field, the one the windows give, is done here on collation sort
// keys (made on several threads for large sets) instead of by the store comparing
// texts one pair at a time; the order is exactly the store's ORDER BY with the text
// collation, the key breaking ties. Every other sort is the store's. Throws AppError.
std::vector<qint64> readSortedKeys(const QSqlDatabase& connection, const KeySelection& selection);

// The same always through the store's ORDER BY (for checking the above).
std::vector<qint64> readKeysInStoreOrder(const QSqlDatabase& connection, const KeySelection& selection);

} // namespace sdx::catalogue
