#pragma once

#include "maintenance/AnalysedFile.h"
#include "maintenance/AnalysisRing.h"
#include "maintenance/FileToRecord.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sdx::catalogue {
class BatchCommit;
class Recordset;
} // namespace sdx::catalogue

namespace sdx::scan {

class CataloguedFiles;
class FolderListing;

// Adding the files of a scan at the speed of the disk. Worker threads read and
// analyse the files of the folder being catalogued, and then those of the folders the
// walk catalogues next as far as they are known, ahead of the walk (they only
// read: no catalogue, no toolkit); the walk's own thread, which owns the catalogue
// and the toolkit, takes the results in walk order and stores them, showing each
// file's failures as it stores that file, exactly as adding the file alone would.
// The records go into the store in batches (BatchCommit); a file's outcome is handed
// on only once its batch was committed, so nothing is reported stored that a crash
// could still take away; the scanning record set takes the batch's records then too.
//
// With one worker nothing runs ahead: each file is read, analysed and stored in turn.
class ScanPipeline
{
public:
    using TabData = std::function<catalogue::Recordset*()>;
    using Outcome = std::function<void(const QString& path, maintenance::AddOutcome outcome)>;

    // Sized to the machine: its cores less the storing thread, within a memory budget
    // (maintenance::defaultWorkers).
    static int defaultWorkers();

    // tabData gives the record set to add to at the moment a file is stored (none is
    // error 91). workers: see defaultWorkers().
    ScanPipeline(TabData tabData, int workers, int batchRecords = 0);
    // Commits what was stored and not yet committed.
    ~ScanPipeline();
    ScanPipeline(const ScanPipeline&) = delete;
    ScanPipeline& operator=(const ScanPipeline&) = delete;

    int workers() const { return m_workerCount; }
    // Whether the kernel is asked to read the files a round of the workers ahead into
    // the page cache (on by default; off only to measure what it brings). Before the
    // first folder.
    void setAdviseReadAhead(bool advise) { m_adviseReadAhead = advise; }
    // How many folders were announced whose files had been handed out before, from the
    // same listing, and were used.
    int foldersReadAhead() const { return m_foldersReadAhead; }
    // Receives every file's outcome in walk order once it is final.
    void setOutcome(Outcome outcome) { m_outcome = std::move(outcome); }

    // The files of this folder are about to be added in the listing's order.
    void folderAhead(const FolderListing& listing);
    // Gives the listings of the folders whose files are added next, after those of the
    // folder announced, in that order (as far as known). Their files are read ahead
    // too; what was read ahead is used only for a folder announced with the very same
    // listing, and only in its order.
    using FoldersNext = std::function<std::vector<FolderListing>()>;
    void setFoldersNext(FoldersNext foldersNext) { m_foldersNext = std::move(foldersNext); }
    // Adds one file (the next of the folder announced, or any other file). Throws
    // AppError 91 when there is no record set.
    void add(const QString& path);
    // Commits the open batch and hands on its outcomes; forgets work still ahead.
    void finish();

private:
    // A folder whose files are added or handed to the workers.
    struct Folder
    {
        QString folder;
        QStringList paths;
        // Tells the listing apart: another listing of the same folder has its own.
        std::shared_ptr<const midi::FolderLyricsFiles> lyrics;
        bool noneCatalogued = false; // nothing below the folder under the volume label
    };
    struct Ahead
    {
        QString path;
        std::shared_ptr<const midi::FolderLyricsFiles> listing; // of its folder
        bool duplicate = false; // not handed to the workers
    };
    struct Job
    {
        QString path;
        std::shared_ptr<const midi::FolderLyricsFiles> lyrics;
        QString diskVolume;
    };
    struct Pending
    {
        QString path;
        maintenance::AddOutcome outcome;
    };
    // A file whose record waits in the open batch to be sent with the others (a
    // server catalogue: one statement for many records rather than several for each).
    struct Queued
    {
        maintenance::AnalysedFile file;
        std::size_t pending; // its entry in m_pending
    };

    void topUp();
    bool moreToSend();
    void learnFoldersNext();
    void dropAhead();
    CataloguedFiles& catalogued(catalogue::Recordset& records);
    bool catalogued(catalogue::Recordset& records, const QString& path);
    catalogue::Recordset& adding(catalogue::Recordset& records);
    void store(catalogue::Recordset& records, const QString& path, const maintenance::AnalysedFile& analysed);
    void settle(const QString& path, maintenance::AddOutcome outcome);
    bool queues(catalogue::Recordset& records, const maintenance::AnalysedFile& analysed) const;
    // Both give true when the catalogue failed on the way (it has been told).
    bool sendQueued();
    bool storeQueuedOneByOne(std::vector<Queued> queued);
    // Quietly: a failure of the commit is not shown (the catalogue's failure was told).
    enum class Quietly { No, Yes };
    void commit(Quietly quietly = Quietly::No);

    TabData m_tabData;
    int m_workerCount;
    int m_batchRecords;
    bool m_adviseReadAhead = true;
    Outcome m_outcome;
    FoldersNext m_foldersNext;

    // The folder announced first, then the folders expected next whose files are
    // handed out; m_sending's files are being handed out, from m_nextToSend on.
    std::deque<Folder> m_folders;
    std::size_t m_sending = 0;
    qsizetype m_nextToSend = 0;
    std::deque<Ahead> m_ahead; // handed out and not yet added, in walk order
    int m_foldersReadAhead = 0;

    std::unique_ptr<CataloguedFiles> m_catalogued;
    std::unique_ptr<catalogue::BatchCommit> m_batch;
    std::vector<Pending> m_pending; // outcomes waiting for their batch's commit
    std::vector<Queued> m_queued; // in walk order; sent before anything else is stored
    std::vector<qint64> m_sent; // the keys of the records stored in the open batch
    // Adds the records one by one, so that the scanning set takes them only with their
    // batch's commit (a batch rolled back leaves no key of its rows there).
    std::unique_ptr<catalogue::Recordset> m_adding;

    maintenance::AnalysisRing<Job, maintenance::AnalysedFile> m_workers; // last: its threads end before the rest goes
};

} // namespace sdx::scan
