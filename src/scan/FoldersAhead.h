#pragma once

#include "scan/FilePattern.h"
#include "scan/FolderListing.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sdx::scan {

// The folders of a walk listed on a thread of their own, ahead of the walk and in its
// order: depth first, subfolders in descending name order, only those on the search
// folder's file system and not already on the way down. The walk takes each folder's
// listing as it enters the folder.
//
// The walk must see exactly what listing the folder on entry shows. A listing made
// ahead is given only when the folder is provably unchanged since: the same folder
// (device, inode) with the same size, link count and times, and its last change older
// than the listing by more than the file system's time step (a change within the same
// step could leave the times as they were). Otherwise the folder is listed again on
// the spot; when that listing foresees other subfolders (or the one made ahead did
// not fail where this one does), nothing more is listed ahead and the walk lists every
// further folder itself.
class FoldersAhead
{
public:
    // How far a folder's last change must lie before its listing for the listing to be
    // trusted: above the coarsest time step of common file systems (FAT's 2 s).
    static constexpr std::chrono::milliseconds kSettled { 3000 };
    // Listings kept ready ahead of the walk.
    static constexpr std::size_t kDepth = 16;

    // Starts listing at the search folder (whose identity the walk already took).
    // Throws std::system_error when no thread can be had.
    FoldersAhead(const QString& searchFolder, const FolderId& searchId, const FilePattern& pattern,
        std::chrono::milliseconds settled = kSettled);
    // Stops the listing thread (a folder being listed is finished first).
    ~FoldersAhead();
    FoldersAhead(const FoldersAhead&) = delete;
    FoldersAhead& operator=(const FoldersAhead&) = delete;

    // The listing of the folder the walk enters, as FolderListing::read gives it now
    // (throws AppError as that does).
    FolderListing take(const QString& folder);

    // A listing made ahead that was trusted when made, and its depth below the search
    // folder (the search folder's is 1).
    struct Ready
    {
        std::size_t depth = 0;
        FolderListing listing;
    };
    // The listings ready for the next folders the walk enters, in its order, up to the
    // first not trusted (still compared with the folder on entry). complete: the walk
    // enters no further folder after them.
    std::vector<Ready> ready(bool& complete);

    // How many listings made ahead were given as they were.
    int reused() const { return m_reused; }
    // Waits until `count` listings are ready or the listing thread has ended (tests
    // change the tree between the listing ahead and the walk's entry).
    void waitUntilReady(std::size_t count);

private:
    // What a folder was as seen through stat(2), to notice a change.
    struct State
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        nlink_t links = 0;
        timespec modified {};
        timespec changed {};
        bool operator==(const State& other) const;
        static std::optional<State> of(const QString& folder);
    };
    struct Listed
    {
        QString folder;
        std::size_t depth = 0;
        std::optional<FolderListing> listing; // none: it could not be listed
        std::optional<State> state; // as it was throughout the listing; none: not trusted
    };

    void list(QString searchFolder, FolderId searchId);
    // Gives true when every folder of the walk was listed.
    bool listInOrder(QString searchFolder, FolderId searchId);
    Listed listOne(const QString& folder) const;
    void stopListing();

    FilePattern m_pattern;
    std::chrono::milliseconds m_settled;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Listed> m_ready;
    bool m_stopping = false;
    bool m_ended = false;
    bool m_complete = false; // every folder listed
    int m_reused = 0; // the walk's thread only
    std::thread m_thread; // last: it starts once the rest is made
};

} // namespace sdx::scan
