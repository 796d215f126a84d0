#include "scan/ScanPipeline.h"

#include "catalogue/BatchCommit.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/CatalogueBackend.h"
#include "catalogue/CatalogueFailure.h"
#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/SimilarityTable.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/AnalysisWorkers.h"
#include "maintenance/ReadAdvice.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "scan/CataloguedFiles.h"
#include "scan/FolderListing.h"

#include <algorithm>

namespace sdx::scan {
namespace {

const QString kStoreTag = QStringLiteral("( modSonduvex.(Allgemein)_OpenFileForMidiInfo)");

bool showsSomething(const maintenance::AnalysedFile& analysed)
{
    if (analysed.readError || !analysed.tempoAndLengthFailures.empty())
        return true;
    return std::any_of(analysed.fields.begin(), analysed.fields.end(),
        [](const maintenance::AnalysedFile::Field& field) { return !field.failures.empty(); });
}

} // namespace

int ScanPipeline::defaultWorkers()
{
    return maintenance::AnalysisWorkers::defaultWorkers();
}

ScanPipeline::ScanPipeline(TabData tabData, int workers, int batchRecords)
    : m_tabData(std::move(tabData))
    , m_workerCount(std::max(workers, 1))
    , m_batchRecords(batchRecords > 0 ? batchRecords : catalogue::BatchCommit::kMaxRecords)
    , m_workers(
          m_workerCount, "sdx-scan-read",
          [](const Job& job) { return maintenance::analyseMidiFile(job.path, job.diskVolume, job.lyrics.get()); },
          [this](const Job& job) {
              if (m_adviseReadAhead)
                  maintenance::adviseReadSoon(job.path);
          })
{
}

ScanPipeline::~ScanPipeline()
{
    try {
        finish();
    } catch (...) {
    }
}

void ScanPipeline::folderAhead(const FolderListing& listing)
{
    // Its files handed out already from this very listing: the work goes on.
    const bool handedOut = !m_ahead.empty() && m_ahead.front().listing == listing.lyricsFiles();
    if (handedOut) {
        ++m_foldersReadAhead;
        while (m_folders.front().lyrics != listing.lyricsFiles()) {
            m_folders.pop_front();
            --m_sending;
        }
    } else {
        dropAhead();
    }
    if (m_batch && m_batch->due())
        commit();
    if (!handedOut)
        m_folders.push_back({ listing.folder(), listing.filePaths(), listing.lyricsFiles() });
    topUp();
}

void ScanPipeline::topUp()
{
    if (m_workerCount == 1 || !m_workers.runAhead())
        return;
    // Refilled a group at a time, so that the workers are woken once for the group
    // rather than for every file; the first fill of a folder finds the whole ring free.
    constexpr std::size_t kGroup = 8;
    const std::size_t window = m_workers.capacity();
    if (!m_ahead.empty() && m_ahead.size() + kGroup > window)
        return;
    catalogue::Recordset* records = m_tabData();
    if (!records)
        return;
    std::size_t put = 0;
    // The ring may still hold the job of the file being stored: room() counts it.
    while (m_ahead.size() < window && m_workers.room() > 0 && moreToSend()) {
        Folder& folder = m_folders[m_sending];
        if (m_nextToSend == 0)
            folder.noneCatalogued
                = catalogued(*records).noneBelow(FolderListing::prefixOf(folder.folder), gsDiskVolume);
        Ahead ahead;
        ahead.path = folder.paths[m_nextToSend++];
        ahead.listing = folder.lyrics;
        // A record stored meanwhile by another program is refused by the store: a
        // duplicate all the same, only read in vain.
        ahead.duplicate = !folder.noneCatalogued && catalogued(*records, ahead.path);
        if (!ahead.duplicate) {
            m_workers.put({ ahead.path, folder.lyrics, gsDiskVolume });
            if (++put % kGroup == 0)
                m_workers.handOver();
        }
        m_ahead.push_back(std::move(ahead));
    }
    m_workers.handOver();
}

bool ScanPipeline::moreToSend()
{
    while (m_sending < m_folders.size() && m_nextToSend >= m_folders[m_sending].paths.size()) {
        if (m_sending + 1 == m_folders.size())
            learnFoldersNext();
        if (m_sending + 1 == m_folders.size())
            return false;
        ++m_sending;
        m_nextToSend = 0;
    }
    return m_sending < m_folders.size();
}

void ScanPipeline::learnFoldersNext()
{
    if (!m_foldersNext || m_folders.empty())
        return;
    const std::vector<FolderListing> next = m_foldersNext();
    // next[i] follows m_folders[i]; those known already must be the same listings.
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i + 1 < m_folders.size()) {
            if (m_folders[i + 1].lyrics != next[i].lyricsFiles())
                return;
            continue;
        }
        m_folders.push_back({ next[i].folder(), next[i].filePaths(), next[i].lyricsFiles() });
    }
}

void ScanPipeline::dropAhead()
{
    m_workers.forget();
    m_ahead.clear();
    m_folders.clear();
    m_sending = 0;
    m_nextToSend = 0;
}

CataloguedFiles& ScanPipeline::catalogued(catalogue::Recordset& records)
{
    if (!m_catalogued || m_catalogued->database() != records.database())
        m_catalogued = std::make_unique<CataloguedFiles>(records.database());
    return *m_catalogued;
}

bool ScanPipeline::catalogued(catalogue::Recordset& records, const QString& path)
{
    return catalogued(records).contains(path, gsDiskVolume);
}

catalogue::Recordset& ScanPipeline::adding(catalogue::Recordset& records)
{
    if (!m_adding || m_adding->database() != records.database() || m_adding->sourceName() != records.sourceName())
        m_adding = catalogue::Recordset::openForAdding(records.database(), records.sourceName());
    return *m_adding;
}

void ScanPipeline::add(const QString& path)
{
    catalogue::Recordset* records = m_tabData();
    if (!records) {
        dropAhead();
        throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
    }
    if (m_batch && (m_batch->database() != records->database() || m_batch->due()))
        commit();

    if (!m_ahead.empty() && m_ahead.front().path == path && m_ahead.front().listing == m_folders.front().lyrics) {
        Ahead ahead = std::move(m_ahead.front());
        m_ahead.pop_front();
        topUp();
        if (ahead.duplicate)
            settle(path, maintenance::AddOutcome::Duplicate);
        else
            store(*records, path, m_workers.takeInPlace());
        return;
    }

    // Read and analysed here and now: one worker, or a file not announced.
    std::shared_ptr<const midi::FolderLyricsFiles> lyrics;
    if (m_ahead.empty() && m_sending == 0 && !m_folders.empty() && m_nextToSend < m_folders.front().paths.size()
        && m_folders.front().paths[m_nextToSend] == path) {
        ++m_nextToSend;
        lyrics = m_folders.front().lyrics;
    } else {
        dropAhead();
    }
    if (catalogued(*records, path))
        settle(path, maintenance::AddOutcome::Duplicate);
    else
        store(*records, path, maintenance::analyseMidiFile(path, gsDiskVolume, lyrics.get()));
}

bool ScanPipeline::queues(catalogue::Recordset& records, const maintenance::AnalysedFile& analysed) const
{
    const std::shared_ptr<catalogue::Database> db = records.database();
    // The file takes its statements without a round trip to the disk; a server costs one
    // for each, so there a batch's records go together.
    return db && &db->backend() != &catalogue::sqliteBackend() && !showsSomething(analysed) && analysed.record
        && records.takesStored(*analysed.record);
}

void ScanPipeline::store(catalogue::Recordset& records, const QString& path, const maintenance::AnalysedFile& analysed)
{
    const bool queue = queues(records, analysed);
    // A message box may wait long for its answer: what is stored so far is committed
    // first, so that the store is not held for another program meanwhile.
    if (showsSomething(analysed))
        commit();
    else if (!queue && sendQueued()) { // sent first: the records keep the walk's order
        commit(Quietly::Yes);
        settle(path, maintenance::AddOutcome::Failed); // the run stops before it
        return;
    }
    if (!m_batch || m_batch->database() != records.database())
        m_batch = std::make_unique<catalogue::BatchCommit>(
            records.database(), m_batchRecords, catalogue::BatchCommit::kMaxAge);
    try {
        m_batch->beforeRecord();
    } catch (const AppError& error) {
        reportTrapped(error, kStoreTag);
        settle(path, maintenance::AddOutcome::Failed);
        return;
    }
    if (queue) {
        if (analysed.maybeNoMidi)
            maintenance::appendLogEntry(maintenance::kLogOpenNoMidi, path);
        m_queued.push_back({ analysed, m_pending.size() });
        m_queued.back().file.maybeNoMidi = false; // logged
        m_pending.push_back({ path, maintenance::AddOutcome::Added });
        m_batch->afterRecord();
        if (m_batch->due())
            commit();
        return;
    }
    catalogue::Recordset& adder = adding(records);
    const maintenance::AddOutcome outcome = maintenance::storeAnalysedFile(analysed, adder);
    if (outcome == maintenance::AddOutcome::Added)
        m_sent.push_back(adder.lastModified());
    m_batch->afterRecord();
    if (outcome == maintenance::AddOutcome::CatalogueFailed) {
        // The catalogue itself failed and has been told about once: what the batch
        // holds is stored if the store still can, without a second message, and the
        // run stops at this file.
        commit(Quietly::Yes);
        settle(path, outcome);
        return;
    }
    settle(path, outcome);
    if (m_batch->due())
        commit();
}

void ScanPipeline::settle(const QString& path, maintenance::AddOutcome outcome)
{
    if (m_batch && m_batch->open()) {
        m_pending.push_back({ path, outcome });
        return;
    }
    if (m_outcome)
        m_outcome(path, outcome);
}

bool ScanPipeline::sendQueued()
{
    if (m_queued.empty())
        return false;
    std::vector<Queued> queued;
    queued.swap(m_queued);
    const std::shared_ptr<catalogue::Database> db = m_batch->database();
    std::vector<const catalogue::StoredRecord*> records;
    records.reserve(queued.size());
    for (const Queued& one : queued)
        records.push_back(&*one.file.record);
    std::vector<qint64> keys;
    try {
        keys = catalogue::insertServerRecords(*db, records);
    } catch (const AppError&) {
        // Nothing of the statement was stored: each file on its own, as without the
        // batch, so that the file at fault fails alone and is shown as it would be.
        return storeQueuedOneByOne(std::move(queued));
    }
    std::vector<catalogue::KeyedFingerprint> fingerprints;
    std::vector<catalogue::Bookmark> added;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        if (keys[i] == 0) {
            m_pending[queued[i].pending].outcome = maintenance::AddOutcome::Duplicate;
            continue;
        }
        added.push_back(keys[i]);
        if (queued[i].file.fingerprints)
            fingerprints.push_back({ keys[i], &*queued[i].file.fingerprints, &*queued[i].file.record });
    }
    // A store that refuses them is not an error of the files (see keepFingerprints).
    try {
        catalogue::insertServerFingerprints(*db, fingerprints);
    } catch (const std::exception&) {
    }
    // Their music details and signatures likewise, packed on the workers (a result
    // made otherwise goes on its own).
    std::vector<catalogue::KeyedMusic> music;
    std::vector<catalogue::KeyedSignature> signatures;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        const maintenance::AnalysedFile& file = queued[i].file;
        if (keys[i] == 0 || !file.musicDetails || !file.signature)
            continue;
        if (file.packedDetails.isEmpty()) {
            maintenance::keepAnalysedMusic(*db, keys[i], file, &*file.record);
            continue;
        }
        music.push_back({ keys[i], &*file.musicDetails, &file.packedDetails, &file.musicThumbnail });
        signatures.push_back({ keys[i], &file.signatureBytes });
    }
    try {
        catalogue::insertServerMusic(*db, music);
    } catch (const std::exception&) {
    }
    try {
        catalogue::insertServerSignatures(*db, signatures);
    } catch (const std::exception&) {
    }
    m_sent.insert(m_sent.end(), added.begin(), added.end());
    return false;
}

bool ScanPipeline::storeQueuedOneByOne(std::vector<Queued> queued)
{
    catalogue::Recordset* set = m_tabData();
    bool stopped = !set || set->database() != m_batch->database();
    for (const Queued& one : queued) {
        maintenance::AddOutcome& outcome = m_pending[one.pending].outcome;
        if (stopped) {
            outcome = maintenance::AddOutcome::Failed; // the run stops before it
            continue;
        }
        outcome = maintenance::storeAnalysedFile(one.file, *set);
        // The catalogue failed and was told: the run stops at this file, and the rest
        // of the batch is not stored.
        stopped = outcome == maintenance::AddOutcome::CatalogueFailed;
    }
    return stopped;
}

void ScanPipeline::commit(Quietly quietly)
{
    if (!m_batch)
        return;
    if (sendQueued())
        quietly = Quietly::Yes;
    std::vector<catalogue::Bookmark> sent;
    sent.swap(m_sent);
    try {
        m_batch->commit();
        // The record set shows them once they are stored for good.
        catalogue::Recordset* set = sent.empty() ? nullptr : m_tabData();
        if (set && set->database() == m_batch->database())
            set->joinStored(sent);
    } catch (const AppError& error) {
        // Nothing of the batch was stored. A catalogue that cannot take the batch
        // (locked by another program, disk full) is told once, naming it, and stops
        // the run at the batch's last file.
        const bool wholeCatalogue = catalogue::failsTheWholeCatalogue(error);
        if (quietly == Quietly::No) {
            const auto database = m_batch->database();
            reportTrapped(
                wholeCatalogue ? catalogue::catalogueFailure(error, database ? database->path() : QString()) : error,
                kStoreTag);
        }
        for (Pending& pending : m_pending) {
            if (pending.outcome == maintenance::AddOutcome::Added)
                pending.outcome = maintenance::AddOutcome::Failed;
        }
        if (wholeCatalogue && quietly == Quietly::No && !m_pending.empty())
            m_pending.back().outcome = maintenance::AddOutcome::CatalogueFailed;
    }
    std::vector<Pending> settled;
    settled.swap(m_pending);
    if (m_outcome) {
        for (const Pending& pending : settled)
            m_outcome(pending.path, pending.outcome);
    }
}

void ScanPipeline::finish()
{
    dropAhead();
    commit();
}

} // namespace sdx::scan
