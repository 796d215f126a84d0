#pragma once

#include "scan/FilePattern.h"
#include "scan/FolderListing.h"
#include "scan/FoldersAhead.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace sdx::scan {

class FoundFiles;
class WalkObserver;

// The recursive folder walk of the scan window. Depth first; the subfolders of a
// folder are visited in descending name order, and the files directly in a folder
// are catalogued after everything below it.
//
// gbRunning is set on entering each folder and consulted only there and between
// subfolders: Cancel pressed while a folder's files are being catalogued lets that
// folder finish and each enclosing folder catalogue its own files on the way back
// up, but no further subfolder is entered; Cancel noticed on entering a folder ends
// the whole walk at once.
//
// The walk stays on the file system of the search folder (a folder on another
// mounted volume is not entered: its files would carry the wrong volume label), and
// never enters a folder a second time on its way down (bind mounts can make a folder
// its own descendant).
class FolderWalk
{
public:
    using CatalogueFile = std::function<void(const QString& path)>;
    using LeaveOutFolder = std::function<void(const QString& folder)>;

    // searchFolder: the folder whose file system the walk stays on. leaveOut is told
    // of every subfolder left out because it belongs to another volume.
    FolderWalk(const QString& searchFolder, const FilePattern& pattern, FoundFiles& found, WalkObserver& observer,
        CatalogueFile catalogue, LeaveOutFolder leaveOut = {});

    // Called with a folder's listing just before its files are catalogued one by one.
    using FilesAhead = std::function<void(const FolderListing& listing)>;
    void setFilesAhead(FilesAhead filesAhead) { m_filesAhead = std::move(filesAhead); }
    // Lists the folders on a thread of their own ahead of the walk (FoldersAhead); the
    // walk goes and shows exactly as without.
    // settled: see FoldersAhead.
    void setListAhead(bool listAhead, std::chrono::milliseconds settled = FoldersAhead::kSettled)
    {
        m_listAhead = listAhead;
        m_settled = settled;
    }

    // While a folder's files are catalogued: the listings of the folders whose files
    // the walk catalogues next, in that order, as far as the folders listed ahead tell
    // (none without them), only those with files. The walk may yet list any of them
    // anew on entry, or never reach it (Cancel, a failure).
    std::vector<FolderListing> foldersNext() const;

    // Walks psFolder; gives back the abandon flag, true when the whole walk is to
    // stop. piFolderCount is handed on unchanged; psParentPath is the folder of the
    // calling walk (empty for the search folder).
    bool DirDiver(const QString& psFolder, int piFolderCount, const QString& psParentPath);

    // Called after a folder's failure was reported (the walk goes on without it).
    std::function<void()> onFolderFailed;

private:
    bool dive(const QString& psFolder, const FolderId& id, int piFolderCount, const QString& psParentPath);
    bool onWayDown(const FolderId& id) const;

    FilePattern m_pattern;
    FolderId m_searchFolder;
    FoundFiles& m_found;
    WalkObserver& m_observer;
    CatalogueFile m_catalogue;
    LeaveOutFolder m_leaveOut;
    FilesAhead m_filesAhead;
    bool m_listAhead = false;
    std::chrono::milliseconds m_settled = FoldersAhead::kSettled;
    std::unique_ptr<FoldersAhead> m_ahead; // while the walk of the search folder runs
    std::vector<FolderId> m_wayDown; // the folders being walked, outermost first
    std::vector<const FolderListing*> m_listingsDown; // their listings
};

} // namespace sdx::scan
