/*
 * Keeps the signature rows beside tabData, through raw sqlite3 statements in a catalogue file and
 * through Qt SQL on a PostgreSQL server. The table has to exist before anything is stored, which
 * ensureSimilarityTable sees to. storeChangedSimilarity compares in a file, then passes to
 * storeSimilarity, which turns to storeOnServer for a server catalogue; insertServerSignatures
 * writes whole batches there. FileSize and LastDate are copied from tabData by the storing
 * statement, except where a file's caller hands over the record it has just stored.
 */
#include "catalogue/SimilarityTable.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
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
#include <QVariant>

#include <sqlite3.h>

namespace sdx::catalogue {
namespace {

constexpr int kInvalidArgument = 3001;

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

// The server has no SQLite handle: the same row through Qt SQL, with the record's
// FileSize and LastDate read in the same statement (the record as stored is the record
// as it is: it was stored in this transaction or before), so a record that does not
// exist stores nothing.
void storeOnServer(const Database& db, qint64 recordKey, const QByteArray& signature)
{
    requireServerTable(db.path(), QStringLiteral("tabSimilarity"));
    static const KeptStatement kStore(QStringLiteral(
        "INSERT INTO \"tabSimilarity\" (\"RecordKey\", \"Signature\", \"FileSize\", \"LastDate\") SELECT "
        "\"RecordKey\", ?::bytea, \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ? ON CONFLICT "
        "(\"RecordKey\") DO UPDATE SET \"Signature\" = EXCLUDED.\"Signature\", \"FileSize\" = EXCLUDED.\"FileSize\", "
        "\"LastDate\" = EXCLUDED.\"LastDate\""));
    QSqlQuery& query = db.preparedQuery(kStore);
    // Qt counts places from 0 in the order of the marks, so the signature comes first here, while
    // the SQLite statements have the key as ?1. An empty signature becomes a typed null, stored as
    // NULL.
    query.bindValue(0, signature.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(signature));
    query.bindValue(1, QVariant::fromValue(recordKey));
    Database::exec(query);
}

} // namespace

void ensureSimilarityTable(QSqlDatabase& db)
{
    if (!isFileConnection(db)) {
        // Made on opening; a user that could not add it is told so.
        requireServerTable(db, QStringLiteral("tabSimilarity"));
        return;
    }
    QSqlQuery query(db);
    // Looked up first: a catalogue that has the tables is not written to.
    run(query,
        QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('tabSimilarity', 'trgSimilarityRecordGone')"));
    // Both names have to be found. With the table but no trigger the count is 1, and the
    // statements below add the trigger and leave the table alone.
    if (query.next() && query.value(0).toInt() == 2)
        return;
    query.finish();
    inTransaction(db, [&] {
        for (const char* statement : {
                 "CREATE TABLE IF NOT EXISTS \"tabSimilarity\" (\"RecordKey\" INTEGER PRIMARY KEY, \"Signature\" BLOB, "
                 "\"FileSize\" INTEGER, \"LastDate\" REAL)",
                 // RecordKey values are never reused, so a row can only ever belong to its record.
                 "CREATE TRIGGER IF NOT EXISTS \"trgSimilarityRecordGone\" AFTER DELETE ON \"tabData\" BEGIN DELETE "
                 "FROM \"tabSimilarity\" WHERE \"RecordKey\" = OLD.\"RecordKey\"; END",
             })
            run(query, QString::fromLatin1(statement));
    });
}

void storeSimilarity(const Database& db, qint64 recordKey, const QByteArray& signature, const StoredRecord* asStored)
{
    // Run for every record a scan adds: prepared once per connection.
    static const KeptStatement kWithReadBack(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabSimilarity\" (\"RecordKey\", \"Signature\", \"FileSize\", \"LastDate\") "
        "SELECT \"RecordKey\", ?2, \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kWithValues(
        QStringLiteral("INSERT OR REPLACE INTO \"tabSimilarity\" (\"RecordKey\", \"Signature\", \"FileSize\", "
                       "\"LastDate\") VALUES (?1, ?2, ?3, ?4)"));
    // Compared by address, and before the backend is chosen, so a record of another table is
    // refused on a server too. The field positions below rely on it.
    if (asStored && &asStored->source() != &tabData())
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    if (&db.backend() != &sqliteBackend()) {
        storeOnServer(db, recordKey, signature);
        return;
    }
    // ?1 and ?2 mean the same in both statements, so the next binds serve either; ?3 and ?4 exist
    // only in kWithValues.
    sqlite3_stmt* row = db.preparedStatement(asStored ? kWithValues : kWithReadBack);
    sqlite3_bind_int64(row, 1, recordKey);
    // SQLITE_STATIC makes SQLite read the caller's bytes in place without a copy, so signature
    // must stay unchanged until runPrepared below has run.
    if (signature.isEmpty())
        sqlite3_bind_null(row, 2);
    else
        sqlite3_bind_blob(row, 2, signature.constData(), static_cast<int>(signature.size()), SQLITE_STATIC);
    if (asStored) {
        static const int fileSize = fieldIndexOf(tabData(), QStringLiteral("FileSize"));
        static const int lastDate = fieldIndexOf(tabData(), QStringLiteral("LastDate"));
        bindStoredValue(row, 3, asStored->value(fileSize));
        bindStoredValue(row, 4, asStored->value(lastDate));
    }
    Database::runPrepared(row);
}

bool storeChangedSimilarity(const Database& db, qint64 recordKey, const QByteArray& signature)
{
    // Starting from tabData tells the cases apart: no row means no such record, a null s.RecordKey
    // a record without a signature row yet. Columns 2 and 3 are the size and date stored with the
    // signature, 4 and 5 the record's present ones.
    static const KeptStatement kStored(QStringLiteral(
        "SELECT s.\"RecordKey\", s.\"Signature\", s.\"FileSize\", s.\"LastDate\", d.\"FileSize\", d.\"LastDate\" "
        "FROM \"tabData\" d LEFT JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = d.\"RecordKey\" WHERE "
        "d.\"RecordKey\" = ?1"));
    if (&db.backend() == &sqliteBackend()) {
        KeptRows rows(db.preparedStatement(kStored));
        sqlite3_stmt* row = rows.handle();
        sqlite3_bind_int64(row, 1, recordKey);
        if (!rows.step())
            return false; // no such record
        // Column 0 is tested because column 1 is null both for a missing row and for a stored row
        // without a signature; an empty signature could otherwise pass as already stored.
        if (!columnIsNull(row, 0) && (signature.isEmpty() ? columnIsNull(row, 1) : columnHoldsBlob(row, 1, signature))
            && columnsHoldSame(row, 2, 4) && columnsHoldSame(row, 3, 5))
            return false;
    }
    // A server catalogue comes here without a comparison, so its row is written again even when
    // nothing has changed.
    storeSimilarity(db, recordKey, signature);
    return true;
}

void insertServerSignatures(const Database& db, std::span<const KeyedSignature> rows)
{
    if (rows.empty())
        return;
    requireServerTable(db.path(), QStringLiteral("tabSimilarity"));
    // A full statement binds 30000 values, below PostgreSQL's limit of 65535 parameters.
    constexpr std::size_t kPerStatement = 15000; // two bound values a row
    // Beyond 15000 rows this takes several statements, 32000 rows going as 15000, 15000 and 2000.
    // Only the caller's transaction then makes the batch whole: a failure in the second leaves the
    // first to be rolled back.
    for (std::size_t from = 0; from < rows.size(); from += kPerStatement) {
        const std::size_t to = std::min(rows.size(), from + kPerStatement);
        QStringList marks;
        // The casts give v its column types; PostgreSQL takes bare marks in a VALUES list for
        // text, which cannot be compared with a numeric key.
        for (std::size_t r = from; r < to; ++r)
            marks << QStringLiteral("(?::bigint, ?::bytea)");
        // A record key may come only once in a statement: PostgreSQL refuses an ON CONFLICT update
        // that meets the same row twice.
        QSqlQuery query(db.connection());
        // FileSize and LastDate read back from the records, as for one record.
        Database::prepare(query,
            QStringLiteral(
                "INSERT INTO \"tabSimilarity\" (\"RecordKey\", \"Signature\", \"FileSize\", \"LastDate\") "
                "SELECT v.k, v.s, d.\"FileSize\", d.\"LastDate\" FROM (VALUES %1) AS v (k, s) JOIN "
                "\"tabData\" d ON d.\"RecordKey\" = v.k ON CONFLICT (\"RecordKey\") DO UPDATE SET "
                "\"Signature\" = EXCLUDED.\"Signature\", \"FileSize\" = EXCLUDED.\"FileSize\", \"LastDate\" = "
                "EXCLUDED.\"LastDate\"")
                .arg(marks.join(QStringLiteral(", "))));
        int place = 0;
        for (std::size_t r = from; r < to; ++r) {
            const KeyedSignature& row = rows[r];
            if (!row.signature)
                throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
            query.bindValue(place++, QVariant::fromValue(row.recordKey));
            query.bindValue(place++,
                row.signature->isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(*row.signature));
        }
        Database::exec(query);
    }
}

} // namespace sdx::catalogue
