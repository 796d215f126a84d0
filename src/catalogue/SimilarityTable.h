#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <span>

class QSqlDatabase;

namespace sdx::catalogue {

class Database;
class StoredRecord;

// The similarity signatures of catalogued files, in a table of their own beside
// tabData: "tabSimilarity", one row per record ("RecordKey") with the signature (NULL
// for a file without one) and the record's FileSize and LastDate as they were when the
// file was read, so that a row whose record has changed since counts as missing.
// Removed with the record by a trigger. There is no table of band keys: its random
// keys cost every added record index pages of its own (more than the rest of adding
// the file), while one pass over the signatures finds the similar records in time.
inline constexpr const char* kSimilarityTable = "tabSimilarity";

// Adds the tables to an open connection's catalogue if it has none. Throws AppError.
void ensureSimilarityTable(QSqlDatabase& db);

// Stores (or replaces) the signature of one record with the record's present FileSize
// and LastDate; an empty one stores a row without a signature. A record that does not
// exist stores nothing. Throws AppError. asStored: the record exactly as it has just
// been stored under recordKey (see storeFingerprint); its FileSize and LastDate are then
// written as they were bound instead of read back, which spares a statement journal.
void storeSimilarity(
    const Database& db, qint64 recordKey, const QByteArray& signature, const StoredRecord* asStored = nullptr);

// The signatures of records just added to a server catalogue (a scan's batch), with
// the size and date the records hold, in one statement. Inside the caller's
// transaction; throws AppError when it fails (then none of them was stored).
struct KeyedSignature
{
    qint64 recordKey = 0;
    const QByteArray* signature = nullptr; // empty: a row without a signature
};
void insertServerSignatures(const Database& db, std::span<const KeyedSignature> rows);

// storeSimilarity with the record's present FileSize and LastDate, for a record read
// again from its file: a row that already holds exactly the bytes it would be given is
// left as it is. Gives whether it was written. Throws AppError.
bool storeChangedSimilarity(const Database& db, qint64 recordKey, const QByteArray& signature);

} // namespace sdx::catalogue
