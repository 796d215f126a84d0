#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QSqlDatabase;

namespace sdx::catalogue {

class CatalogueBackend;
class Database;
class StoredRecord;

// The fingerprints of catalogued files, in a table of their own beside tabData:
// "tabFingerprint", one row per record ("RecordKey"), removed with the record by a
// trigger. Each row keeps the size and last-change date of the file as it was read
// (those of the record made from that very read, when a file is catalogued): the
// fingerprints belong to that state of the file, and a file that has another since
// must be read again.
inline constexpr const char* kFingerprintTable = "tabFingerprint";

struct StoredFingerprint
{
    QString contentHash; // 32 hex digits of the file's bytes
    std::optional<qint64> musicHash; // none for a file without notes
    qint64 musicNotes = 0;
};

// Whether an open connection is to a catalogue file (SQLite) rather than a server.
bool isFileConnection(const QSqlDatabase& db);

// The statements that create the table and its trigger when they are missing.
QStringList fingerprintTableStatements();

// Adds the table to an open connection's catalogue if it has none (a catalogue made
// before fingerprints were kept) and drops the hash indexes older catalogues have. A
// server catalogue has it from its making: nothing to do. Throws AppError when the
// store refuses.
void ensureFingerprintTable(QSqlDatabase& db);

// Stores (or replaces) the fingerprints of one record, with the record's present
// FileSize and LastDate. A record that does not exist stores nothing. Throws AppError.
// asStored: the record exactly as it has just been stored under recordKey
// (Recordset::addStored); its FileSize and LastDate are then written as they were bound
// instead of read back, which spares a scan's store a statement journal per file.
void storeFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, const StoredRecord* asStored = nullptr);

// storeFingerprint for a record just rewritten from a new read of its file (asStored as
// there): a row that already holds exactly the bytes it would be given is left as it
// is, as the usual rereading finds the file unchanged. Gives whether it was written.
bool storeChangedFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, const StoredRecord& asStored);

// Stores (or replaces) the fingerprints of one record read from its file as it is now:
// the file's own size and date (a date number) are kept, whatever the record says. A
// record that does not exist (deleted meanwhile) stores nothing. Throws AppError.
void storeFileFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, qint64 fileSize, double lastDate);

// The condition on "f" (tabFingerprint) and "d" (tabData) that a row was written for the
// record as it is now: all that is known of a file that cannot be looked at.
QString freshFingerprintCondition(const CatalogueBackend& backend);

// The same for the alias `table` of a table kept per record (FileSize and LastDate as
// read) against "d" (tabData).
QString freshRowCondition(const CatalogueBackend& backend, const QString& table);

} // namespace sdx::catalogue
