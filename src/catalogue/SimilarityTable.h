#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <span>

class QSqlDatabase;

namespace sdx::catalogue {

class Database;

// The similarity signatures of catalogued files, in tables of their own beside
// tabData: "tabSimilarity" keeps one row per record ("RecordKey") with the signature
// (NULL for a file without one) and the record's FileSize and LastDate as they were
// when the file was read, so that a row whose record has changed since counts as
// missing; "tabSimilarityBand" keeps the record's band keys, indexed for the
// candidate look-up. Triggers remove both with the record.
inline constexpr const char* kSimilarityTable = "tabSimilarity";

// Adds the tables to an open connection's catalogue if it has none. Throws AppError.
void ensureSimilarityTable(QSqlDatabase& db);

// Stores (or replaces) the signature and band keys of one record in one transaction,
// with the record's present FileSize and LastDate. An empty signature stores a row
// without one and no band keys. A record that does not exist stores nothing. Throws
// AppError.
void storeSimilarity(const Database& db, qint64 recordKey, const QByteArray& signature, std::span<const qint64> bands);

} // namespace sdx::catalogue
