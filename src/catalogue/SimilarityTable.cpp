#include "catalogue/SimilarityTable.h"

#include "catalogue/Database.h"
#include "catalogue/KeptStatement.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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

void run(QSqlQuery& query, const QString& statement)
{
    if (!query.exec(statement))
        throw storeRefused(query);
}

// Runs body between BEGIN IMMEDIATE and COMMIT, rolled back when it throws.
template <typename Body> void inTransaction(QSqlDatabase db, Body body)
{
    QSqlQuery query(db);
    run(query, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        run(query, QStringLiteral("COMMIT"));
    } catch (...) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

void ensureSimilarityTable(QSqlDatabase& db)
{
    QSqlQuery query(db);
    // Looked up first: a catalogue that has the tables is not written to.
    run(query,
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('tabSimilarity', 'tabSimilarityBand', "
                       "'idxSimilarityBandRecord', 'trgSimilarityRecordGone')"));
    if (query.next() && query.value(0).toInt() == 4)
        return;
    query.finish();
    inTransaction(db, [&] {
        for (const char* statement : {
                 "CREATE TABLE IF NOT EXISTS \"tabSimilarity\" (\"RecordKey\" INTEGER PRIMARY KEY, \"Signature\" BLOB, "
                 "\"FileSize\" INTEGER, \"LastDate\" REAL)",
                 // Looked up by band key; the key first makes the look-up one index range.
                 "CREATE TABLE IF NOT EXISTS \"tabSimilarityBand\" (\"Band\" INTEGER NOT NULL, \"RecordKey\" INTEGER "
                 "NOT NULL, PRIMARY KEY (\"Band\", \"RecordKey\")) WITHOUT ROWID",
                 "CREATE INDEX IF NOT EXISTS \"idxSimilarityBandRecord\" ON \"tabSimilarityBand\" (\"RecordKey\")",
                 // RecordKey values are never reused, so a row can only ever belong to its record.
                 "CREATE TRIGGER IF NOT EXISTS \"trgSimilarityRecordGone\" AFTER DELETE ON \"tabData\" BEGIN DELETE "
                 "FROM \"tabSimilarity\" WHERE \"RecordKey\" = OLD.\"RecordKey\"; DELETE FROM \"tabSimilarityBand\" "
                 "WHERE \"RecordKey\" = OLD.\"RecordKey\"; END",
             })
            run(query, QString::fromLatin1(statement));
    });
}

void storeSimilarity(const Database& db, qint64 recordKey, const QByteArray& signature, std::span<const qint64> bands)
{
    // Run for every record a scan adds: prepared once per connection. A savepoint, not
    // a transaction, so that it also nests in the scan's batch.
    static const KeptStatement kBegin(QStringLiteral("SAVEPOINT \"sdxSimilarity\""));
    static const KeptStatement kRelease(QStringLiteral("RELEASE \"sdxSimilarity\""));
    static const KeptStatement kUndo(QStringLiteral("ROLLBACK TO \"sdxSimilarity\""));
    static const KeptStatement kRow(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabSimilarity\" (\"RecordKey\", \"Signature\", \"FileSize\", \"LastDate\") "
        "SELECT \"RecordKey\", ?2, \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kGone(QStringLiteral("DELETE FROM \"tabSimilarityBand\" WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kBand(
        QStringLiteral("INSERT OR IGNORE INTO \"tabSimilarityBand\" (\"Band\", \"RecordKey\") VALUES (?2, ?1)"));
    Database::runPrepared(db.preparedStatement(kBegin));
    try {
        sqlite3_stmt* row = db.preparedStatement(kRow);
        sqlite3_bind_int64(row, 1, recordKey);
        if (signature.isEmpty())
            sqlite3_bind_null(row, 2);
        else
            sqlite3_bind_blob(row, 2, signature.constData(), static_cast<int>(signature.size()), SQLITE_STATIC);
        Database::runPrepared(row);
        const bool stored = sqlite3_changes(sqlite3_db_handle(row)) > 0;
        sqlite3_stmt* gone = db.preparedStatement(kGone);
        sqlite3_bind_int64(gone, 1, recordKey);
        Database::runPrepared(gone);
        if (stored && !signature.isEmpty()) {
            sqlite3_stmt* band = db.preparedStatement(kBand);
            for (const qint64 key : bands) {
                sqlite3_bind_int64(band, 1, recordKey);
                sqlite3_bind_int64(band, 2, key);
                Database::runPrepared(band);
            }
        }
        Database::runPrepared(db.preparedStatement(kRelease));
    } catch (...) {
        try {
            Database::runPrepared(db.preparedStatement(kUndo));
            Database::runPrepared(db.preparedStatement(kRelease));
        } catch (const AppError&) {
        }
        throw;
    }
}

} // namespace sdx::catalogue
