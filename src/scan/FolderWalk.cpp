/*
 * Walks a folder tree depth first and hands each matching file to the catalogue callback. DirDiver
 * sets up the optional listing thread for the outermost call, then dive recurses into itself.
 * m_wayDown and m_listingsDown grow and shrink together as folders are entered and left. A failing
 * folder is reported and given up, while a full found list or a cancel seen on entry returns true
 * and unwinds the whole walk. foldersNext plays the listings made ahead against the folders still
 * open to foretell whose files follow.
 */
#include "scan/FolderWalk.h"

#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "scan/FoundFiles.h"
#include "scan/WalkObserver.h"

#include <QScopeGuard>

#include <algorithm>
#include <system_error>

namespace sdx::scan {
namespace {

const QString kDirDiverTag = QStringLiteral("( frmWinSeek.(Allgemein)_DirDiver)");

// Keeps a folder and its listing on the way down while its walk runs, also when it
// throws.
class WayDownEntry
{
public:
    WayDownEntry(std::vector<FolderId>& wayDown, std::vector<const FolderListing*>& listings, const FolderId& id,
        const FolderListing& listing)
        : m_wayDown(wayDown)
        , m_listings(listings)
    {
        m_wayDown.push_back(id);
        m_listings.push_back(&listing);
    }
    ~WayDownEntry()
    {
        m_listings.pop_back();
        m_wayDown.pop_back();
    }
    WayDownEntry(const WayDownEntry&) = delete;
    WayDownEntry& operator=(const WayDownEntry&) = delete;

private:
    std::vector<FolderId>& m_wayDown;
    std::vector<const FolderListing*>& m_listings;
};

} // namespace

FolderWalk::FolderWalk(const QString& searchFolder, const FilePattern& pattern, FoundFiles& found,
    WalkObserver& observer, CatalogueFile catalogue, LeaveOutFolder leaveOut)
    : m_pattern(pattern)
    , m_searchFolder(FolderListing::idOf(searchFolder))
    , m_found(found)
    , m_observer(observer)
    , m_catalogue(std::move(catalogue))
    , m_leaveOut(std::move(leaveOut))
{
}

// Only the folders above count, including the current one: a folder reached through two separate
// branches is walked twice.
bool FolderWalk::onWayDown(const FolderId& id) const
{
    return std::find(m_wayDown.begin(), m_wayDown.end(), id) != m_wayDown.end();
}

std::vector<FolderListing> FolderWalk::foldersNext() const
{
    std::vector<FolderListing> next;
    if (!m_ahead || m_listingsDown.empty())
        return next;
    bool complete = false;
    std::vector<FoldersAhead::Ready> ready = m_ahead->ready(complete);
    // The files of a folder come once the walk has left everything below it: when
    // the next folder entered lies no deeper than it, or no folder follows. The
    // folders above the one being catalogued are still open; their depths count from 1.
    struct Open
    {
        std::size_t depth;
        const FolderListing* listing;
    };
    std::vector<Open> open;
    // The last listing is left out, as it is the folder whose files are being catalogued now.
    for (std::size_t i = 0; i + 1 < m_listingsDown.size(); ++i)
        open.push_back({ i + 1, m_listingsDown[i] });
    // Closes open folders from the deepest up. With the root (1) open and A (2), B (3), C (2)
    // ready, C's arrival closes B, then A; if the listing is complete, C and the root follow.
    const auto leaveDownTo = [&](std::size_t depth) {
        while (!open.empty() && open.back().depth >= depth) {
            if (!open.back().listing->filePaths().isEmpty())
                next.push_back(*open.back().listing);
            open.pop_back();
        }
    };
    for (const FoldersAhead::Ready& folder : ready) {
        leaveDownTo(folder.depth);
        open.push_back({ folder.depth, &folder.listing });
    }
    // The search folder has depth 1, so 0 closes everything. Without completeness the folders
    // still open are held back, since unknown folders may come before them.
    if (complete)
        leaveDownTo(0);
    return next;
}

bool FolderWalk::DirDiver(const QString& psFolder, int piFolderCount, const QString& psParentPath)
{
    const bool outermost = m_wayDown.empty();
    if (m_listAhead && outermost) {
        try {
            m_ahead = std::make_unique<FoldersAhead>(psFolder, m_searchFolder, m_pattern, m_settled);
        } catch (const std::system_error&) { // no thread to be had: the walk lists each folder itself
        }
    }
    // Runs on every way out of the outermost call; the reset also waits for the listing thread to
    // finish.
    const auto stopAhead = qScopeGuard([this, outermost] {
        if (outermost)
            m_ahead.reset();
    });
    try {
        // dive handles the AppErrors of its own body, so the catch below serves idOf, which runs
        // before it.
        return dive(
            psFolder, m_wayDown.empty() ? m_searchFolder : FolderListing::idOf(psFolder), piFolderCount, psParentPath);
    } catch (const AppError& error) {
        reportTrapped(error, kDirDiverTag);
        if (onFolderFailed)
            onFolderFailed();
        return false;
    }
}

bool FolderWalk::dive(const QString& psFolder, const FolderId& id, int piFolderCount, const QString& psParentPath)
{
    (void)psParentPath; // the caller shows its own listing again when this walk returns
    gbRunning = true;
    try {
        m_observer.walkYields();
        m_observer.walkShowsFilesLabel();
        if (!gbRunning)
            return true;

        // Must be declared before entry: the way down holds a pointer to this listing, which has
        // to be removed before the listing is destroyed.
        const FolderListing listing = m_ahead ? m_ahead->take(psFolder) : FolderListing::read(psFolder, m_pattern);
        const WayDownEntry entry(m_wayDown, m_listingsDown, id, listing);
        m_observer.walkListsFolder(listing);

        const auto& subfolders = listing.subfolders();
        for (auto it = subfolders.rbegin(); it != subfolders.rend() && gbRunning; ++it) {
            if (it->id.device != m_searchFolder.device) {
                if (m_leaveOut)
                    m_leaveOut(it->path);
                continue;
            }
            // Passed over without telling m_leaveOut, which hears only of other volumes.
            if (onWayDown(it->id))
                continue;
            m_observer.walkEntersFolder(it->path);
            // An abandoned walk returns at once, so the files of this folder and those above are
            // not catalogued.
            if (dive(it->path, it->id, piFolderCount, psFolder))
                return true;
            m_observer.walkListsFolder(listing);
        }

        const QStringList& paths = listing.filePaths();
        if (!paths.isEmpty()) {
            if (m_filesAhead)
                m_filesAhead(listing);
            m_observer.walkStartsFiles(static_cast<int>(paths.size()));
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const QString& path = paths[i];
                // Comes first, so that a full list throws before the file is shown or catalogued.
                m_found.add(path);
                m_observer.walkFoundFile(path, static_cast<int>(i + 1), m_found.size());
                m_observer.walkYields();
                m_catalogue(path);
            }
        }
    } catch (const FoundListFull& full) {
        // FoundListFull is itself an AppError, so its handler has to stand before the general one,
        // which would let the walk go on.
        toolkit().msgBox(full.description() + QStringLiteral("Listfield full") + kDirDiverTag, mb::OkOnly, kAppTitle);
        return true;
    } catch (const AppError& error) {
        // An AppError from the catalogue callback lands here too and skips the folder's remaining
        // files; false lets the parent continue.
        reportTrapped(error, kDirDiverTag);
        if (onFolderFailed)
            onFolderFailed();
        return false;
    }
    return false;
}

} // namespace sdx::scan
