/*
 * Fills in missing similarity signatures and searches the stored ones. recordsWithoutSignatures
 * lists the records to read, SignatureReader reads and stores them one by one, findSimilar ranks
 * the stored signatures against a given one, and markSimilarFigures writes such a ranking into the
 * catalogue. The queries on tabSimilarity share one freshness condition, so a row that has gone
 * stale is passed over by the search and listed for reading again.
 */
#include "maintenance/SimilarFinder.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/DateNumber.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/SimilarityTable.h"
#include "catalogue/StoredRowStatement.h"
#include "maintenance/FileAnalysis.h"
#include "maintenance/FileExists.h"
#include "maintenance/MidiFileRead.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"
#include "platform/VolumeLabel.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#include <sqlite3.h>

namespace sdx::maintenance {
namespace {

// The condition refers to the signature table as "s", so a query using it must give tabSimilarity
// that alias.
QString freshCondition(const catalogue::Database& db)
{
    return catalogue::freshRowCondition(db.backend(), QStringLiteral("s"));
}

std::optional<similarity::Signature> fromBlob(const QVariant& value)
{
    const QByteArray blob = value.toByteArray();
    return similarity::fromBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(blob.constData()), blob.size()));
}

} // namespace

// Surrounding blanks are ignored: " 75 " gives 75, while "0", "101" and "abc" give 60.
int similarMinimumOf(const QString& setting)
{
    bool ok = false;
    const int value = setting.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= 100 ? value : kDefaultSimilarMinimum;
}

// Reset and new figures share one transaction, so a failure reported as AppError does not leave
// half a ranking behind.
void markSimilarFigures(const catalogue::Database& db, const std::vector<SimilarRecord>& found)
{
    db.execute(db.backend().beginWrite());
    try {
        // Must run before the figures are written, or it would wipe them. Rows already at 0 are
        // not touched, which spares needless writes.
        db.execute(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = 0 WHERE NOT (%1)")
                       .arg(db.backend().sameValue(QStringLiteral("\"DuplicateTitle\""), QStringLiteral("0"))));
        QSqlQuery query(db.connection());
        catalogue::Database::prepare(
            query, QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = ? WHERE \"RecordKey\" = ?"));
        for (const SimilarRecord& record : found) {
            query.bindValue(0, record.similarity);
            query.bindValue(1, record.recordKey);
            catalogue::Database::exec(query);
        }
        // Releases the statement before the transaction ends.
        query.finish();
        db.execute(QStringLiteral("COMMIT"));
    } catch (const AppError&) {
        // A failing rollback is swallowed so that the caller gets the first error, which the throw
        // below passes on.
        try {
            db.execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
        }
        throw;
    }
}

std::vector<UnprintedRecord> recordsWithoutSignatures(const catalogue::Database& db)
{
    QSqlDatabase connection = db.connection();
    // The join below needs the table to exist, even when it is still empty.
    catalogue::ensureSimilarityTable(connection);
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    // The left join keeps records that have no signature row at all; IS NULL picks those, and the
    // negated condition adds the stale ones.
    catalogue::Database::prepare(query,
        QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\" FROM \"tabData\" d "
                       "LEFT JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = d.\"RecordKey\" "
                       "WHERE s.\"RecordKey\" IS NULL OR NOT (%1) ORDER BY d.\"RecordKey\"")
            .arg(freshCondition(db)));
    catalogue::Database::exec(query);
    std::vector<UnprintedRecord> out;
    while (query.next())
        out.push_back({ query.value(0).toLongLong(),
            recordFilePath(query.value(1).toString(), query.value(2).toString()), query.value(2).toString() });
    return out;
}

SignatureReader::SignatureReader(const catalogue::Database& db)
    : m_db(db)
{
}

// Cheap checks come first: the file must exist and its volume label must match before its contents
// are read.
bool SignatureReader::read(const UnprintedRecord& record)
{
    if (!fFileExists(record.longName))
        return false;
    const QString folder = QFileInfo(record.longName).path();
    // Neighbouring records often share a folder, so its label is reused until the folder changes.
    // The empty test forces a lookup while nothing has been remembered yet.
    if (folder != m_lastFolder || m_lastFolder.isEmpty()) {
        try {
            m_lastLabel = volumeLabels().label(record.longName);
        } catch (const AppError&) {
            // The empty label is remembered for the folder too, so its further files are turned
            // down without another lookup until a different folder comes up.
            m_lastLabel.clear();
        }
        m_lastFolder = folder;
    }
    // The same path on another disk is another file.
    if (m_lastLabel.isEmpty() || m_lastLabel != record.diskVolume)
        return false;
    try {
        // Kept only when the record's size and date are those of the file read, or the
        // row would count as fresh for a file that has changed since it was catalogued.
        // The music details come from the same read.
        const unsigned stored = storeReadAnalysis(
            m_db, record.recordKey, analysisOf(readMidiFile(record.longName), kSignaturePart | kMusicDetailsPart));
        // The result is a set of part bits; storing the music details alone does not count as
        // success.
        return (stored & kSignaturePart) != 0;
    } catch (const AppError&) {
        return false;
    }
}

void storeSignature(const catalogue::Database& db, qint64 recordKey, const similarity::Signature& signature,
    const catalogue::StoredRecord* asStored)
{
    // Stays null for an empty signature. That row still records that the file was read, and
    // storedSignature gives it back as an empty signature rather than none.
    QByteArray blob;
    if (!signature.empty()) {
        const std::vector<std::uint8_t> bytes = similarity::toBytes(signature);
        blob = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    catalogue::storeSimilarity(db, recordKey, blob, asStored);
}

// None means no row, a stale row or bytes that cannot be decoded.
std::optional<similarity::Signature> storedSignature(const catalogue::Database& db, qint64 recordKey)
{
    QSqlQuery query(db.connection());
    catalogue::Database::prepare(query,
        QStringLiteral("SELECT s.\"Signature\" FROM \"tabSimilarity\" s JOIN \"tabData\" d ON d.\"RecordKey\" = "
                       "s.\"RecordKey\" WHERE s.\"RecordKey\" = ? AND %1")
            .arg(freshCondition(db)));
    query.addBindValue(recordKey);
    catalogue::Database::exec(query);
    if (!query.next())
        return std::nullopt;
    // A file read without a melodic line is stored as NULL: a signature, an empty one.
    if (query.value(0).isNull())
        return similarity::Signature {};
    return fromBlob(query.value(0));
}

std::vector<SimilarRecord> findSimilar(const catalogue::Database& db, const similarity::Signature& signature,
    int minimum, std::size_t limit, qint64 leftOut)
{
    std::vector<SimilarRecord> out;
    // Without a melodic line there is nothing to compare, so the catalogue is not read at all.
    if (signature.empty())
        return out;
    // One pass over the signatures, each compared as it is read: memory stays that of
    // the records found.
    const QString sql = QStringLiteral("SELECT s.\"RecordKey\", s.\"Signature\" FROM \"tabSimilarity\" s JOIN "
                                       "\"tabData\" d ON d.\"RecordKey\" = s.\"RecordKey\" WHERE s.\"Signature\" IS "
                                       "NOT NULL AND %1")
                            .arg(freshCondition(db));
    // Shared by both ways of reading below. It decodes the bytes at once and keeps only key and
    // figure, so the blob need not outlive the call; blobs that cannot be decoded are skipped.
    const auto compare = [&](qint64 key, const std::uint8_t* blob, std::size_t size) {
        if (key == leftOut || !blob)
            return;
        const std::optional<similarity::Signature> other = similarity::fromBytes({ blob, size });
        if (!other)
            return;
        const int figure = similarity::similarity(signature, *other);
        if (figure >= minimum)
            out.push_back({ key, figure });
    };
    // On SQLite the blob is read in place from the statement, without a copy. The pointer holds
    // only until the next step.
    if (&db.backend() == &catalogue::sqliteBackend()) {
        catalogue::StoredRowStatement rows(db.connection(), sql, {});
        while (rows.step())
            compare(sqlite3_column_int64(rows.handle(), 0),
                static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.handle(), 1)),
                static_cast<std::size_t>(sqlite3_column_bytes(rows.handle(), 1)));
    } else {
        QSqlQuery rows(db.connection());
        rows.setForwardOnly(true);
        catalogue::Database::prepare(rows, sql);
        catalogue::Database::exec(rows);
        while (rows.next()) {
            // The named copy keeps the bytes alive while compare works on the raw pointer.
            const QByteArray blob = rows.value(1).toByteArray();
            compare(rows.value(0).toLongLong(), reinterpret_cast<const std::uint8_t*>(blob.constData()),
                static_cast<std::size_t>(blob.size()));
        }
    }
    // Key order breaks ties, which makes the result repeatable: keys 7, 3 and 5 with figures 80,
    // 80 and 90 come out as 5, 3, 7.
    std::sort(out.begin(), out.end(), [](const SimilarRecord& a, const SimilarRecord& b) {
        return a.similarity != b.similarity ? a.similarity > b.similarity : a.recordKey < b.recordKey;
    });
    // Cut only after sorting, since the rows arrive in no order of similarity; with limit 2 the
    // example above keeps 5 and 3.
    if (limit && out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace sdx::maintenance
