#include "maintenance/FingerprintRun.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/MusicTable.h"
#include "catalogue/SimilarityTable.h"
#include "maintenance/AnalysisRing.h"
#include "maintenance/FileExists.h"
#include "maintenance/MidiFileRead.h"
#include "platform/AppError.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <unordered_map>

namespace sdx::maintenance {
namespace {

struct FileToRead
{
    QString path;
    unsigned parts = 0;
};

// What a worker found at a record's path: whether a file is there, and the parts asked
// when it could be read.
struct FileRead
{
    bool present = false;
    std::optional<FileAnalysis> analysis;
};

FileRead readAt(const FileToRead& job)
{
    FileRead found;
    found.present = fFileExists(job.path);
    if (!found.present)
        return found;
    try {
        found.analysis = analysisOf(readMidiFile(job.path), job.parts);
    } catch (const AppError&) {
    }
    return found;
}

// The records' parts go into the catalogue in batches: one transaction holds up to
// kBatchRecords records or is committed after kBatchAge, so the run pays a commit per
// batch rather than per record. Each record's parts stand in a savepoint of their own
// inside it: never details without their program rows, and a record the store refuses
// costs only itself. A batch whose commit fails stores nothing, and its records count
// as left out.
class StoreBatch
{
public:
    static constexpr int kBatchRecords = 256;
    static constexpr qint64 kBatchAgeMs = 50;

    explicit StoreBatch(const catalogue::Database& db)
        : m_db(db)
    {
    }
    ~StoreBatch() { rollback(); }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;

    // The parts of one record stored inside the open batch, which is begun when none
    // is open; what was stored of them.
    unsigned store(qint64 recordKey, const FileAnalysis& read)
    {
        try {
            if (!m_open) {
                m_db.execute(m_db.backend().beginWrite());
                m_open = true;
                m_records = 0;
                m_age.start();
            }
            m_db.execute(QStringLiteral("SAVEPOINT \"sdxRead\""));
        } catch (const AppError&) {
            return 0;
        }
        const unsigned stored = storeReadAnalysis(m_db, recordKey, read);
        try {
            m_db.execute(QStringLiteral("RELEASE \"sdxRead\""));
        } catch (const AppError&) {
            try {
                m_db.execute(QStringLiteral("ROLLBACK TO \"sdxRead\""));
                m_db.execute(QStringLiteral("RELEASE \"sdxRead\""));
            } catch (const AppError&) {
            }
            return 0;
        }
        ++m_records;
        return stored;
    }

    bool due() const { return m_open && (m_records >= kBatchRecords || m_age.elapsed() >= kBatchAgeMs); }

    // Commits the open batch; false when the store refused it (nothing of it stored).
    bool commit()
    {
        if (!m_open)
            return true;
        m_open = false;
        try {
            m_db.execute(QStringLiteral("COMMIT"));
            return true;
        } catch (const AppError&) {
            m_open = true;
            rollback();
            return false;
        }
    }

private:
    void rollback() noexcept
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
        }
    }

    const catalogue::Database& m_db;
    bool m_open = false;
    int m_records = 0;
    QElapsedTimer m_age;
};

} // namespace

std::vector<RecordToRead> recordsMissingAnalysis(const catalogue::Database& db, unsigned needed)
{
    QSqlDatabase connection = db.connection();
    // A read-only catalogue from before a table was kept cannot get it: all its records
    // lack that part (and the run cannot store it either).
    const auto has = [&](const char* table, void (*ensure)(QSqlDatabase&)) {
        if (db.isReadOnly())
            return db.hasTable(QLatin1String(table));
        ensure(connection);
        return true;
    };
    const bool fingerprints = has(catalogue::kFingerprintTable, catalogue::ensureFingerprintTable);
    const bool signatures = has(catalogue::kSimilarityTable, catalogue::ensureSimilarityTable);
    const bool music = has(catalogue::kMusicTable, catalogue::ensureMusicTables);
    // Fingerprints needed are judged by the files; the rest by the records alone.
    std::vector<UnprintedRecord> unprinted;
    if ((needed & kFingerprintPart) && fingerprints)
        unprinted = recordsWithoutFingerprints(db);
    const auto missing = [&](const QString& table) {
        return QStringLiteral("%1.\"RecordKey\" IS NULL OR NOT (%2)")
            .arg(table, catalogue::freshRowCondition(db.backend(), table));
    };
    QString joins;
    if (fingerprints)
        joins += QStringLiteral(" LEFT JOIN \"tabFingerprint\" f ON f.\"RecordKey\" = d.\"RecordKey\"");
    if (signatures)
        joins += QStringLiteral(" LEFT JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = d.\"RecordKey\"");
    if (music)
        joins += QStringLiteral(" LEFT JOIN \"tabMusic\" m ON m.\"RecordKey\" = d.\"RecordKey\"");
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    catalogue::Database::prepare(query,
        QStringLiteral("SELECT d.\"RecordKey\", d.\"LongName\", d.\"DiskVolume\", %1, %2, %3 FROM \"tabData\" d%4 "
                       "ORDER BY d.\"RecordKey\"")
            .arg(fingerprints ? missing(QStringLiteral("f")) : QStringLiteral("1"),
                signatures ? missing(QStringLiteral("s")) : QStringLiteral("1"),
                music ? QStringLiteral("m.\"RecordKey\" IS NULL OR NOT (%1)")
                            .arg(catalogue::freshMusicCondition(db.backend()))
                      : QStringLiteral("1"),
                joins));
    catalogue::Database::exec(query);
    std::vector<RecordToRead> out;
    auto nextUnprinted = unprinted.begin();
    while (query.next()) {
        RecordToRead record;
        record.record = { query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString() };
        if (query.value(4).toBool())
            record.missing |= kSignaturePart;
        if (query.value(5).toBool())
            record.missing |= kMusicDetailsPart;
        if ((needed & kFingerprintPart) && fingerprints) {
            // Both in key order.
            while (nextUnprinted != unprinted.end() && nextUnprinted->recordKey < record.record.recordKey)
                ++nextUnprinted;
            if (nextUnprinted != unprinted.end() && nextUnprinted->recordKey == record.record.recordKey) {
                record.missing |= kFingerprintPart;
                record.record.changed = nextUnprinted->changed;
            }
        } else if (query.value(3).toBool()) {
            record.missing |= kFingerprintPart;
        }
        if (record.missing & needed)
            out.push_back(std::move(record));
    }
    return out;
}

std::vector<RecordToRead> recordsWithoutMusicDetails(const catalogue::Database& db)
{
    return recordsMissingAnalysis(db, kMusicDetailsPart);
}

FingerprintRunResult readMissingAnalysis(const catalogue::Database& db, const std::vector<RecordToRead>& records,
    unsigned needed, const FingerprintProgress& progress, int workers)
{
    FingerprintRunResult result;
    const int total = static_cast<int>(records.size());
    AnalysisRing<FileToRead, FileRead> ring(workers, "sdx-print-read", readAt);
    const bool ahead = ring.runAhead();

    // The workers look at and read the files ahead; this thread asks the volume labels
    // (only for the files that are there) and stores, in the records' order. What was
    // read ahead of a Cancel is forgotten with the ring. Without workers each file is
    // read when its turn comes, the same way.
    VolumeLabelCache labels;
    StoreBatch batch(db);
    int readInBatch = 0; // counted as read once their batch is committed
    const auto commitBatch = [&] {
        if (batch.commit())
            result.read += readInBatch;
        else
            result.leftOut += readInBatch;
        readInBatch = 0;
    };
    std::size_t handed = 0;
    const auto topUp = [&] {
        while (handed < records.size() && ring.room() > 0) {
            ring.put({ records[handed].record.longName, records[handed].missing });
            ++handed;
        }
        ring.handOver();
    };
    if (ahead)
        topUp();
    for (int i = 0; i < total; ++i) {
        const RecordToRead& record = records[static_cast<std::size_t>(i)];
        if (progress && !progress(i, total, record.record.longName)) {
            commitBatch();
            result.cancelled = true;
            result.leftOut += total - i;
            break;
        }
        FileRead found;
        if (ahead) {
            found = ring.take();
            if (ring.room() >= 8) // a group at a time: one wake-up for several files
                topUp();
        } else {
            found = readAt({ record.record.longName, record.missing });
        }
        const bool there = found.present && labels.onVolume(record.record.longName, record.record.diskVolume);
        bool stored = false;
        if (there && found.analysis) {
            const unsigned parts = batch.store(record.record.recordKey, *found.analysis);
            const unsigned wanted = record.missing & needed;
            stored = (parts & wanted) == wanted;
        }
        if (!there)
            ++result.absent;
        ++(stored ? readInBatch : result.leftOut);
        if (batch.due())
            commitBatch();
    }
    commitBatch();
    return result;
}

FingerprintRunResult readMissingFingerprints(const catalogue::Database& db, const std::vector<UnprintedRecord>& records,
    const FingerprintProgress& progress, int workers)
{
    // What else each record lacks, judged by the record alone: one pass, no file looked at.
    std::vector<RecordToRead> others;
    try {
        others = recordsMissingAnalysis(db, kSignaturePart | kMusicDetailsPart);
    } catch (const AppError&) { // read the rest as well: storing them is what tells
        others.clear();
        for (const UnprintedRecord& record : records)
            others.push_back({ record, kSignaturePart | kMusicDetailsPart });
    }
    std::unordered_map<qint64, unsigned> lacking;
    for (const RecordToRead& other : others)
        lacking.emplace(other.record.recordKey, other.missing & (kSignaturePart | kMusicDetailsPart));
    std::vector<RecordToRead> toRead;
    toRead.reserve(records.size());
    for (const UnprintedRecord& record : records) {
        const auto it = lacking.find(record.recordKey);
        toRead.push_back({ record, kFingerprintPart | (it != lacking.end() ? it->second : 0u) });
    }
    return readMissingAnalysis(db, toRead, kFingerprintPart, progress, workers);
}

} // namespace sdx::maintenance
