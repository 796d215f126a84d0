/*
 * Runs one scan from listing the search folder to the last committed file. walk() drives a
 * FolderWalk whose callbacks come back into catalogue() and leaveOut(); each file then goes to the
 * pipeline, to the AddFile function or, when passed over, straight on. All three ways end in
 * settle(), which counts the outcome and hands it to the caller. prepare() has to succeed before
 * walk(), because it sets the folder, pattern and subfolder count the walk starts from.
 */
#include "scan/ScanRun.h"

#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "scan/CataloguedFiles.h"
#include "scan/FolderListing.h"
#include "scan/FolderWalk.h"
#include "scan/ScanPipeline.h"
#include "scan/WalkObserver.h"

#include <QScopeGuard>

#include <limits>
#include <memory>
#include <optional>

namespace sdx::scan {
namespace {

// Thrown past the walk (which traps AppError per folder) when the catalogue failed.
struct CatalogueStopsTheRun
{
};

} // namespace

ScanRun::AddFile ScanRun::addingTo(catalogue::Recordset& tabData)
{
    return addingTo([&tabData] { return &tabData; });
}

ScanRun::AddFile ScanRun::addingTo(std::function<catalogue::Recordset*()> tabData)
{
    // Held by shared_ptr so that copies of the returned function use one lookup. It starts empty
    // and is built for the first file.
    auto catalogued = std::make_shared<std::optional<CataloguedFiles>>();
    return [tabData = std::move(tabData), catalogued](const QString& path) {
        catalogue::Recordset* records = tabData();
        if (!records)
            throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
        // The function may give a record set on another database than last time; the lookup
        // answers for one database only and is rebuilt then.
        if (!*catalogued || (*catalogued)->database() != records->database())
            catalogued->emplace(records->database());
        if ((*catalogued)->contains(path, gsDiskVolume))
            return maintenance::AddOutcome::Duplicate;
        return maintenance::OpenFileForMidiInfo(path, *records);
    };
}

ScanRun::ScanRun(WalkObserver& observer, AddFile addFile, int foundCapacity)
    : m_observer(observer)
    , m_addFile(std::move(addFile))
    , m_found(foundCapacity)
{
}

ScanRun::~ScanRun() = default;

void ScanRun::usePipeline(std::unique_ptr<ScanPipeline> pipeline)
{
    // The pipeline reports through settle() when a batch is committed, which can be several files
    // after the one concerned. A CatalogueStopsTheRun can therefore come out of the pipeline's
    // folderAhead(), add() or finish().
    m_pipeline = std::move(pipeline);
    if (m_pipeline)
        m_pipeline->setOutcome([this](const QString& path, maintenance::AddOutcome outcome) { settle(path, outcome); });
}

bool ScanRun::prepare(const QString& searchFolder)
{
    try {
        gsPattern = kScanPattern;
        const FolderListing listing = FolderListing::read(searchFolder, FilePattern(gsPattern));
        // Reached only when the listing succeeded: after a failure the former folder and count
        // stay, though gsPattern is already set. The count is capped, so 40000 subfolders give
        // 32767.
        m_searchFolder = searchFolder;
        // The original count was a 16-bit number; it is handed on and not used.
        m_subfolderCount
            = static_cast<int>(std::min<std::size_t>(listing.subfolders().size(), std::numeric_limits<qint16>::max()));
        return true;
    } catch (const AppError& error) {
        // A medium that is missing or not ready shows as "not ready" on Linux (71) as
        // well as "device unavailable" (68); both are the drive that is not ready.
        if (error.number() == err::DeviceUnavailable || error.number() == err::DiskNotReady)
            toolkit().msgBox(QStringLiteral("Drive not ready"), mb::OkOnly + mb::Critical, kAppTitle);
        else
            reportTrapped(error, QStringLiteral("( frmWinSeek.cmdSearch_Click)"));
        return false;
    }
}

bool ScanRun::walk()
{
    m_walking = true;
    m_stoppedByCatalogue = false;
    bool abandoned = false;
    try {
        FolderWalk walker(
            m_searchFolder, FilePattern(gsPattern), m_found, m_observer,
            [this](const QString& path) { catalogue(path); }, [this](const QString& folder) { leaveOut(folder); });
        walker.onFolderFailed = [this] { ++m_counts.foldersFailed; };
        // Unless setListAhead() decided, a pipeline with 4 workers lists ahead, while one worker
        // or no pipeline does not.
        walker.setListAhead(m_listAhead.value_or(m_pipeline && m_pipeline->workers() > 1),
            m_listSettled.value_or(FoldersAhead::kSettled));
        if (m_pipeline) {
            walker.setFilesAhead([this](const FolderListing& listing) { m_pipeline->folderAhead(listing); });
            m_pipeline->setFoldersNext([&walker] { return walker.foldersNext(); });
        }
        // The pipeline outlives the walker its function refers to. Declared after the walker, the
        // guard runs before the walker is destroyed, on an exception too.
        const auto forgetWalker = qScopeGuard([this] {
            if (m_pipeline)
                m_pipeline->setFoldersNext({});
        });
        abandoned = walker.DirDiver(m_searchFolder, m_subfolderCount, QString());
    } catch (const CatalogueStopsTheRun&) {
        m_stoppedByCatalogue = true;
        abandoned = true;
    } catch (const AppError& error) {
        reportTrapped(error, QStringLiteral("( frmWinSeek.cmdSearch_Click)"));
    }
    // Done after a cancelled or failed walk as well, so that records already stored are kept. A
    // catalogue failure in this last commit still marks the run as stopped, although the walk
    // itself had ended.
    if (m_pipeline) {
        try {
            m_pipeline->finish(); // the last batch: its files are reported once it is stored
        } catch (const CatalogueStopsTheRun&) {
            m_stoppedByCatalogue = true;
            abandoned = true;
        } catch (const AppError& error) {
            reportTrapped(error, QStringLiteral("( frmWinSeek.cmdSearch_Click)"));
        }
    }
    m_walking = false;
    return abandoned;
}

void ScanRun::reset()
{
    // The prepared folder, its subfolder count and the stop flag are kept.
    m_found.clear();
    m_counts = {};
    gbRunning = false;
}

void ScanRun::leaveOut(const QString& folder)
{
    ++m_counts.otherVolumeFolders;
    // A log that cannot be written is reported but does not end the walk; the observer is told
    // either way.
    try {
        maintenance::appendLogEntry(maintenance::kLogScanOtherVolume, folder);
    } catch (const AppError& error) {
        reportTrapped(error, QStringLiteral("( frmWinSeek.(Allgemein)_DirDiver)"));
    }
    m_observer.walkLeavesOutFolder(folder);
}

void ScanRun::catalogue(const QString& path)
{
    ++m_counts.found;
    if (m_passOver && m_passOver()) {
        // Outcomes still waiting for their commit must go out before this file's, or walk order
        // would be lost.
        if (m_pipeline)
            m_pipeline->finish(); // what was stored is committed and reported first
        settle(path, maintenance::AddOutcome::Duplicate);
        return;
    }
    if (m_pipeline)
        m_pipeline->add(path);
    else
        settle(path, m_addFile(path));
}

// With a pipeline the counts trail the walk: with 10 files found and 4 waiting in the open batch,
// added, duplicates and failed sum to 6.
void ScanRun::settle(const QString& path, maintenance::AddOutcome outcome)
{
    switch (outcome) {
    case maintenance::AddOutcome::Added:
        ++m_counts.added;
        break;
    case maintenance::AddOutcome::Duplicate:
        ++m_counts.duplicates;
        break;
    case maintenance::AddOutcome::Failed:
        ++m_counts.failed;
        break;
    case maintenance::AddOutcome::CatalogueFailed:
        ++m_counts.failed;
        break;
    }
    if (m_outcome)
        m_outcome(path, outcome);
    // Thrown last, so that the failing file is counted and reported before the run stops.
    if (outcome == maintenance::AddOutcome::CatalogueFailed)
        throw CatalogueStopsTheRun {};
}

} // namespace sdx::scan
