#include "catalogue/FingerprintTable.h"

#include "catalogue/Database.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace sdx::catalogue {
namespace {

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

} // namespace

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
    QSqlQuery query(db);
    // Looked up first: a catalogue that has the table is not written to on opening.
    if (!query.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'tabFingerprint') OR "
            "(type = 'trigger' AND name = 'trgFingerprintRecordGone')), (SELECT COUNT(*) FROM sqlite_master WHERE "
            "type = 'index' AND name IN ('idxFingerprintContent', 'idxFingerprintMusic'))")))
        throw storeRefused(query);
    if (query.next() && query.value(0).toInt() == 2 && query.value(1).toInt() == 0)
        return;
    query.finish();
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw storeRefused(query);
    for (const QString& statement : fingerprintTableStatements() + droppedIndexStatements()) {
        if (!query.exec(statement)) {
            const AppError error = storeRefused(query);
            query.exec(QStringLiteral("ROLLBACK"));
            throw error;
        }
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const AppError error = storeRefused(query);
        query.exec(QStringLiteral("ROLLBACK"));
        throw error;
    }
}

void storeFingerprint(const Database& db, qint64 recordKey, const StoredFingerprint& fingerprint)
{
    // Run once for every record a scan adds: prepared once per connection.
    sqlite3_stmt* statement = db.preparedStatement(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", \"MusicNotes\", "
        "\"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?, ?, ?, \"FileSize\", \"LastDate\" FROM \"tabData\" "
        "WHERE \"RecordKey\" = ?"));
    const QByteArray hash = fingerprint.contentHash.toUtf8();
    if (hash.isNull())
        sqlite3_bind_null(statement, 1);
    else
        sqlite3_bind_text(statement, 1, hash.constData(), static_cast<int>(hash.size()), SQLITE_STATIC);
    if (fingerprint.musicHash)
        sqlite3_bind_int64(statement, 2, *fingerprint.musicHash);
    else
        sqlite3_bind_null(statement, 2);
    sqlite3_bind_int64(statement, 3, fingerprint.musicNotes);
    sqlite3_bind_int64(statement, 4, recordKey);
    Database::runPrepared(statement);
}

QString freshFingerprintCondition()
{
    return QStringLiteral("f.\"FileSize\" IS d.\"FileSize\" AND f.\"LastDate\" IS d.\"LastDate\"");
}

} // namespace sdx::catalogue
