/*
 * Lists folders on a producer thread into the queue m_ready, from which take serves the walk one
 * folder at a time. m_mutex guards the queue and the stopping, ended and complete flags, and
 * m_changed wakes whichever side waits on them. Listings carry the stat state they were made
 * under, which take compares with the folder again. Once walk and queue disagree, stopListing
 * empties the queue for good and take reads every further folder itself.
 */
#include "scan/FoldersAhead.h"

#include "platform/AppError.h"
#include "platform/NativePath.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace sdx::scan {
namespace {

bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::chrono::nanoseconds sinceEpoch(const timespec& time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// The clock the kernel stamps files with (its coarse wall clock).
std::chrono::nanoseconds fileClockNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return sinceEpoch(now);
}

// Files are ignored: only subfolders steer which folders come next. Both lists are sorted by name,
// so comparing them in step is enough.
bool sameSubfolders(const FolderListing& a, const FolderListing& b)
{
    return std::equal(a.subfolders().begin(), a.subfolders().end(), b.subfolders().begin(), b.subfolders().end(),
        [](const FolderListing::Subfolder& x, const FolderListing::Subfolder& y) {
            return x.path == y.path && x.id == y.id;
        });
}

} // namespace

bool FoldersAhead::State::operator==(const State& other) const
{
    return device == other.device && inode == other.inode && size == other.size && links == other.links
        && modified == other.modified && changed == other.changed;
}

std::optional<FoldersAhead::State> FoldersAhead::State::of(const QString& folder)
{
    struct stat st
    {
    };
    if (::stat(platform::encodePath(folder).constData(), &st) != 0)
        return std::nullopt;
    return State { st.st_dev, st.st_ino, st.st_size, st.st_nlink, st.st_mtim, st.st_ctim };
}

// The thread gets its own copies of the folder and its identity, as it runs on after the
// constructor returns.
FoldersAhead::FoldersAhead(const QString& searchFolder, const FolderId& searchId, const FilePattern& pattern,
    std::chrono::milliseconds settled)
    : m_pattern(pattern)
    , m_settled(settled)
    , m_thread([this, searchFolder, searchId] { list(searchFolder, searchId); })
{
}

FoldersAhead::~FoldersAhead()
{
    // Has to precede the join: a thread waiting for room in a full queue would otherwise never
    // wake.
    stopListing();
    m_thread.join();
}

void FoldersAhead::stopListing()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_ready.clear();
    }
    m_changed.notify_all();
}

FoldersAhead::Listed FoldersAhead::listOne(const QString& folder) const
{
    Listed listed;
    listed.folder = folder;
    // Taken before the listing, so the age tested below is never overstated.
    const std::chrono::nanoseconds listedAt = fileClockNow();
    const std::optional<State> before = State::of(folder);
    try {
        listed.listing = FolderListing::read(folder, m_pattern);
    } catch (const AppError&) {
        return listed; // listed again on entry, for the walk's own message
    }
    // With 3000 ms to settle, a folder changed at 10 s and listed at 12 s is not trusted (13 is
    // not below 12); listed at 14 s it is, if its state stayed the same throughout.
    if (before && State::of(folder) == before && sinceEpoch(before->changed) + m_settled < listedAt)
        listed.state = before;
    return listed;
}

void FoldersAhead::list(QString searchFolder, FolderId searchId)
{
    bool complete = false;
    try {
        complete = listInOrder(std::move(searchFolder), searchId);
    } catch (...) { // out of memory: the walk lists the rest itself
    }
    {
        // Set however the listing ended, so that nobody waits for folders that won't come.
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_complete = complete;
    }
    m_changed.notify_all();
}

bool FoldersAhead::listInOrder(QString searchFolder, FolderId searchId)
{
    struct ToList
    {
        QString folder;
        std::vector<FolderId> wayDown; // the folders above it and itself
    };
    std::vector<ToList> toList;
    toList.push_back({ std::move(searchFolder), { searchId } });
    while (!toList.empty()) {
        ToList next = std::move(toList.back());
        toList.pop_back();
        {
            std::unique_lock lock(m_mutex);
            // The lock is held only for this wait and the push below, so the walk can take
            // listings while a folder is being read.
            m_changed.wait(lock, [this] { return m_stopping || m_ready.size() < kDepth; });
            if (m_stopping)
                return false;
        }
        Listed listed = listOne(next.folder);
        listed.depth = next.wayDown.size();
        // A folder that failed is still queued, only without subfolders, to keep the queue in step
        // with the walk.
        if (listed.listing) {
            // Pushed first to last, so that the last is listed first, as the walk goes.
            for (const FolderListing::Subfolder& subfolder : listed.listing->subfolders()) {
                // The same two tests as in FolderWalk::dive; if they differed, the queue would
                // foresee folders the walk doesn't enter.
                if (subfolder.id.device != searchId.device
                    || std::find(next.wayDown.begin(), next.wayDown.end(), subfolder.id) != next.wayDown.end())
                    continue;
                std::vector<FolderId> wayDown = next.wayDown;
                wayDown.push_back(subfolder.id);
                toList.push_back({ subfolder.path, std::move(wayDown) });
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            // Asked again because stopListing may have emptied the queue during the listing.
            if (m_stopping)
                return false;
            m_ready.push_back(std::move(listed));
        }
        m_changed.notify_all();
    }
    return true;
}

std::vector<FoldersAhead::Ready> FoldersAhead::ready(bool& complete)
{
    std::vector<Ready> ready;
    const std::lock_guard lock(m_mutex);
    complete = false;
    if (m_stopping)
        return ready;
    for (const Listed& listed : m_ready) {
        // An untrusted folder may turn out to have other subfolders, so nothing behind it is
        // foretold and complete stays false.
        if (!listed.listing || !listed.state)
            return ready;
        ready.push_back({ listed.depth, *listed.listing });
    }
    complete = m_complete;
    return ready;
}

void FoldersAhead::waitUntilReady(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ended || m_ready.size() >= count; });
}

FolderListing FoldersAhead::take(const QString& folder)
{
    std::optional<Listed> listed;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopping || m_ended || !m_ready.empty(); });
        // Listings left in the queue are still served after the thread has ended.
        if (!m_stopping && !m_ready.empty()) {
            listed = std::move(m_ready.front());
            m_ready.pop_front();
        }
    }
    if (!listed)
        return FolderListing::read(folder, m_pattern);
    m_changed.notify_all(); // room for the next
    if (listed->folder != folder) {
        stopListing(); // the walk went elsewhere
        return FolderListing::read(folder, m_pattern);
    }
    // The state must be present: two empty optionals would compare equal when the folder can't be
    // examined either time.
    if (listed->listing && listed->state && State::of(folder) == listed->state) {
        ++m_reused;
        return std::move(*listed->listing);
    }
    try {
        FolderListing now = FolderListing::read(folder, m_pattern);
        // A new file alone yields a fresh listing but leaves the queue valid; a changed subfolder
        // doesn't.
        if (!listed->listing || !sameSubfolders(now, *listed->listing))
            stopListing();
        return now;
    } catch (const AppError&) {
        // If the listing ahead failed as well, no subfolders were queued and the order still
        // holds.
        if (listed->listing)
            stopListing();
        throw;
    }
}

} // namespace sdx::scan
