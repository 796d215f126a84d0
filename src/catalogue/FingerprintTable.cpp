/*
 * Keeps table tabFingerprint, one row per record of tabData with the hashes of its file and the
 * size and date they were stored for. A row counts as fresh while that size and date equal the
 * record's, which the conditions built at the end express in SQL. The table has to be ensured
 * before rows are stored. Each storing function has two ways: prepared statements on the SQLite
 * handle for a file catalogue, and storeOnServer through Qt SQL for any other backend.
 */
#include "catalogue/FingerprintTable.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace sdx::catalogue {
namespace {

constexpr int kInvalidArgument = 3001;

// Reads the query's last error, so it must be called before the same query runs anything else. The
// driver's text is used when the database gave none.
AppError storeRefused(const QSqlQuery& query)
{
    QString text = query.lastError().databaseText();
    if (text.isEmpty())
        text = query.lastError().text();
    return AppError(err::GenericStore, text);
}

// Indexes on the hashes that catalogues once had. Their keys are random, so keeping them
// cost every added record two index pages of its own; the duplicate finder groups the
// hashes itself instead.
const QStringList& droppedIndexStatements()
{
    static const QStringList statements {
        QStringLiteral("DROP INDEX IF EXISTS \"idxFingerprintContent\""),
        QStringLiteral("DROP INDEX IF EXISTS \"idxFingerprintMusic\""),
    };
    return statements;
}

// The server has no SQLite handle: the same row through Qt SQL, inserted or replaced.
// The record is read in the same statement, so one that does not exist stores nothing.
// Without sizeAndDate the record's own FileSize and LastDate are kept.
void storeOnServer(const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint,
    const std::optional<std::pair<QVariant, QVariant>>& sizeAndDate)
{
    // Parameters are bound by position, so the order below must follow the statement: hashes and
    // notes, then size and date if given, then the key, which stands last in the WHERE. The casts
    // give the server a type for parameters in a select list, where it has no column to take one
    // from.
    requireServerTable(db.path(), QStringLiteral("tabFingerprint"));
    const auto sql = [](const QString& sizeAndDateColumns) {
        return QStringLiteral(
            "INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
            "\"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?::text, ?::bigint, ?::bigint, %1 FROM "
            "\"tabData\" WHERE \"RecordKey\" = ? ON CONFLICT (\"RecordKey\") DO UPDATE SET \"ContentHash\" = "
            "EXCLUDED.\"ContentHash\", \"MusicHash\" = EXCLUDED.\"MusicHash\", \"MusicNotes\" = "
            "EXCLUDED.\"MusicNotes\", \"FileSize\" = EXCLUDED.\"FileSize\", \"LastDate\" = EXCLUDED.\"LastDate\"")
            .arg(sizeAndDateColumns);
    };
    // Run for every record a scan adds: prepared once per connection.
    static const KeptStatement kWithValues(sql(QStringLiteral("?::bigint, ?::double precision")));
    static const KeptStatement kWithReadBack(sql(QStringLiteral("\"FileSize\", \"LastDate\"")));
    QSqlQuery& query = db.preparedQuery(sizeAndDate ? kWithValues : kWithReadBack);
    int place = 0;
    query.bindValue(place++, fingerprint.contentHash);
    query.bindValue(place++,
        fingerprint.musicHash ? QVariant::fromValue(*fingerprint.musicHash) : QVariant(QMetaType::fromType<qint64>()));
    query.bindValue(place++, QVariant::fromValue(fingerprint.musicNotes));
    if (sizeAndDate) {
        query.bindValue(place++, sizeAndDate->first);
        query.bindValue(place++, sizeAndDate->second);
    }
    query.bindValue(place, QVariant::fromValue(recordKey));
    Database::exec(query);
}

} // namespace

// Both statements do nothing when their object exists, so they can be run on a catalogue that has
// only one of the two. MusicHash may be null, for a file without one; ContentHash may not.
QStringList fingerprintTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"tabFingerprint\" (\"RecordKey\" INTEGER PRIMARY KEY, "
                       "\"ContentHash\" TEXT NOT NULL, \"MusicHash\" INTEGER, \"MusicNotes\" INTEGER NOT NULL, "
                       "\"FileSize\" INTEGER, \"LastDate\" REAL)"),
        // RecordKey values are never reused, so a row can only ever belong to its record.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"trgFingerprintRecordGone\" AFTER DELETE ON \"tabData\" "
                       "BEGIN DELETE FROM \"tabFingerprint\" WHERE \"RecordKey\" = OLD.\"RecordKey\"; END"),
    };
}

void ensureFingerprintTable(QSqlDatabase& db)
{
    if (!isFileConnection(db)) {
        // Made on opening; a user that could not add it is told so.
        requireServerTable(db, QStringLiteral("tabFingerprint"));
        return;
    }
    QSqlQuery query(db);
    // Looked up first: a catalogue that has the table is not written to on opening.
    if (!query.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'tabFingerprint') OR "
            "(type = 'trigger' AND name = 'trgFingerprintRecordGone')), (SELECT COUNT(*) FROM sqlite_master WHERE "
            "type = 'index' AND name IN ('idxFingerprintContent', 'idxFingerprintMusic'))")))
        throw storeRefused(query);
    // 2 is the table plus its trigger, and 0 means that neither old index is left. A catalogue
    // with the table but no trigger counts 1 and is brought up to date below.
    if (query.next() && query.value(0).toInt() == 2 && query.value(1).toInt() == 0)
        return;
    // Ends the SELECT, so that it is no longer open on the connection when the transaction starts.
    query.finish();
    // Takes the write lock at once, so a busy catalogue is noticed here and not halfway through.
    // SQLite does not nest transactions, so this must not be called inside one. Another program
    // may have made the table since the look-up; the IF [NOT] EXISTS in the statements covers
    // that.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw storeRefused(query);
    for (const QString& statement : fingerprintTableStatements() + droppedIndexStatements()) {
        if (!query.exec(statement)) {
            // The error is kept before the ROLLBACK, which runs on the same query and replaces its
            // last error.
            const AppError error = storeRefused(query);
            query.exec(QStringLiteral("ROLLBACK"));
            throw error;
        }
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const AppError error = storeRefused(query);
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // open; the ROLLBACK ends it so that the connection can be used again.
        query.exec(QStringLiteral("ROLLBACK"));
        throw error;
    }
}

namespace {

// Fills parameters 2 to 4, which have the same meaning in all the SQLite INSERT statements here.
// SQLITE_STATIC means that SQLite does not copy the text: hash must stay alive and unchanged until
// the statement has run, which is why the callers own it. A null hash is bound as NULL, not as an
// empty text, and the ContentHash column refuses it.
void bindHashes(sqlite3_stmt* statement, const QByteArray& hash, const StoredFingerprint& fingerprint)
{
    if (hash.isNull())
        sqlite3_bind_null(statement, 2);
    else
        sqlite3_bind_text(statement, 2, hash.constData(), static_cast<int>(hash.size()), SQLITE_STATIC);
    if (fingerprint.musicHash)
        sqlite3_bind_int64(statement, 3, *fingerprint.musicHash);
    else
        sqlite3_bind_null(statement, 3);
    sqlite3_bind_int64(statement, 4, fingerprint.musicNotes);
}

} // namespace

// With asStored, size and date come from that record and the row is written without looking at
// tabData, so the caller must know that the record exists. Without it they are read from tabData,
// and a key with no record there stores nothing.
void storeFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, const StoredRecord* asStored)
{
    db.requireWritable();
    // Run once for every record a scan adds: prepared once per connection. An INSERT ...
    // SELECT makes SQLite keep a statement journal for each run; one with VALUES does not.
    static const KeptStatement kWithReadBack(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
        "\"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?2, ?3, ?4, \"FileSize\", \"LastDate\" FROM \"tabData\" "
        "WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kWithValues(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
        "\"FileSize\", \"LastDate\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    // Compared by address: the record must be built on the tabData definition itself, because the
    // field indexes used below are positions in that table. Checked before the backends part, so
    // that both refuse the same calls.
    if (asStored && &asStored->source() != &tabData())
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    if (&db.backend() != &sqliteBackend()) {
        // The record as stored is the record as it is: it was stored in this statement's
        // transaction or before.
        storeOnServer(db, recordKey, fingerprint, std::nullopt);
        return;
    }
    sqlite3_stmt* statement = db.preparedStatement(asStored ? kWithValues : kWithReadBack);
    const QByteArray hash = fingerprint.contentHash.toUtf8();
    sqlite3_bind_int64(statement, 1, recordKey);
    bindHashes(statement, hash, fingerprint);
    if (asStored) {
        // The positions are looked up once and kept, as the definition does not change while the
        // program runs.
        static const int fileSize = fieldIndexOf(tabData(), QStringLiteral("FileSize"));
        static const int lastDate = fieldIndexOf(tabData(), QStringLiteral("LastDate"));
        bindStoredValue(statement, 5, asStored->value(fileSize));
        bindStoredValue(statement, 6, asStored->value(lastDate));
    }
    Database::runPrepared(statement);
}

// Reads the row first and writes only when something differs; gives true when it wrote. A missing
// row counts as different. On a server nothing is compared: the row is stored each time and the
// result is true.
bool storeChangedFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, const StoredRecord& asStored)
{
    static const KeptStatement kStored(QStringLiteral("SELECT \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
                                                      "\"FileSize\", \"LastDate\" FROM \"tabFingerprint\" WHERE "
                                                      "\"RecordKey\" = ?1"));
    if (&asStored.source() != &tabData())
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    if (&db.backend() == &sqliteBackend()) {
        static const int fileSize = fieldIndexOf(tabData(), QStringLiteral("FileSize"));
        static const int lastDate = fieldIndexOf(tabData(), QStringLiteral("LastDate"));
        // rows lives only in this block, so it is gone before storeFingerprint writes to the same
        // table.
        KeptRows rows(db.preparedStatement(kStored));
        sqlite3_stmt* row = rows.handle();
        sqlite3_bind_int64(row, 1, recordKey);
        const QByteArray hash = fingerprint.contentHash.toUtf8();
        // Result columns count from 0, while parameters count from 1. All five must agree, size
        // and date included: with equal hashes but a new date the row still has to be written, or
        // it would no longer count as fresh.
        if (rows.step() && (hash.isNull() ? columnIsNull(row, 0) : columnHoldsText(row, 0, hash))
            && (fingerprint.musicHash ? columnHoldsInteger(row, 1, *fingerprint.musicHash) : columnIsNull(row, 1))
            && columnHoldsInteger(row, 2, fingerprint.musicNotes) && columnHolds(row, 3, asStored.value(fileSize))
            && columnHolds(row, 4, asStored.value(lastDate)))
            return false;
    }
    storeFingerprint(db, recordKey, fingerprint, &asStored);
    return true;
}

// Stores the size and date of the file as the caller gives them, not those in the record. If the
// record says 1000 bytes and 1200 is passed, the row is not fresh until the record says 1200 as
// well. The key is selected from tabData, so a record that is gone gets no row.
void storeFileFingerprint(
    const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint, qint64 fileSize, double lastDate)
{
    static const KeptStatement kOfFile(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
        "\"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?2, ?3, ?4, ?5, ?6 FROM \"tabData\" WHERE \"RecordKey\" = "
        "?1"));
    if (&db.backend() != &sqliteBackend()) {
        storeOnServer(db, recordKey, fingerprint,
            std::pair<QVariant, QVariant> { QVariant::fromValue(fileSize), QVariant(lastDate) });
        return;
    }
    sqlite3_stmt* statement = db.preparedStatement(kOfFile);
    const QByteArray hash = fingerprint.contentHash.toUtf8();
    sqlite3_bind_int64(statement, 1, recordKey);
    bindHashes(statement, hash, fingerprint);
    sqlite3_bind_int64(statement, 5, fileSize);
    sqlite3_bind_double(statement, 6, lastDate);
    Database::runPrepared(statement);
}

// The query that uses this must name tabFingerprint f and tabData d.
QString freshFingerprintCondition(const CatalogueBackend& backend)
{
    return freshRowCondition(backend, QStringLiteral("f"));
}

// For a table with FileSize and LastDate columns of its own; tabData must be named d in the query.
// table is put into the SQL as it is, unquoted, so it has to be an alias fixed in the code. The
// comparison itself is left to the backend, since these columns can be null.
QString freshRowCondition(const CatalogueBackend& backend, const QString& table)
{
    return backend.sameValue(table + QStringLiteral(".\"FileSize\""), QStringLiteral("d.\"FileSize\""))
        + QStringLiteral(" AND ")
        + backend.sameValue(table + QStringLiteral(".\"LastDate\""), QStringLiteral("d.\"LastDate\""));
}

// Decided by the Qt driver alone; a connection with any other driver is treated as a server.
bool isFileConnection(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QSQLITE");
}

} // namespace sdx::catalogue
