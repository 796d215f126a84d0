#include "maintenance/UpdateLookAhead.h"

#include "catalogue/Recordset.h"
#include "maintenance/FileExists.h"
#include "maintenance/ReadAdvice.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>

namespace sdx::maintenance {
namespace {

bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// adviseNext: the file the workers reach a round later, which the kernel is asked to
// read meanwhile (on a cold cache the disk stays busy while the files before it are
// analysed).
FileReadAhead readAhead(const QString& path, const QString& adviseNext)
{
    // The workers' threads are the run's own and end with it. As batch threads, one
    // that is handed a job does not take the processor of the thread that writes the
    // records (on a busy machine it did, for the length of its job, over and over).
    static thread_local const bool batch = [] {
        sched_param none {};
        return ::sched_setscheduler(0, SCHED_BATCH, &none) == 0;
    }();
    (void)batch;
    if (!adviseNext.isEmpty())
        adviseReadSoon(adviseNext);
    FileReadAhead read;
    read.native = platform::encodePath(path);
    const FileIdentity before = FileIdentity::ofNative(read.native);
    read.found = fFileExists(path);
    read.analysed.path = path;
    if (read.found)
        read.analysed = analyseMidiFile(path, QString());
    if (before.exists && FileIdentity::ofNative(read.native) == before)
        read.identity = before;
    return read;
}

} // namespace

FileIdentity FileIdentity::of(const QString& path)
{
    return ofNative(platform::encodePath(path));
}

FileIdentity FileIdentity::ofNative(const QByteArray& native)
{
    FileIdentity identity;
    struct stat file
    {
    };
    struct stat folder
    {
    };
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray folderPath = slash > 0 ? native.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    if (::stat(native.constData(), &file) != 0 || ::stat(folderPath.constData(), &folder) != 0)
        return identity;
    const auto status = [](const struct stat& of) {
        return Status { of.st_dev, of.st_ino, of.st_size, of.st_mtim, of.st_ctim };
    };
    identity.exists = true;
    identity.file = status(file);
    identity.folder = status(folder);
    return identity;
}

bool FileIdentity::Status::operator==(const Status& other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified
        && changed == other.changed;
}

std::optional<AnalysedFile> RecordFile::analysisIfFound(const QString& path)
{
    if (m_ahead.valid()) {
        try {
            FileReadAhead read = m_ahead.get();
            // Only the identity is looked at here: the look-up, the encoding of the
            // path and the reading were the worker's.
            if (read.identity.exists && read.analysed.path == path
                && FileIdentity::ofNative(read.native) == read.identity) {
                m_madeAhead = true;
                if (!read.found)
                    return std::nullopt;
                return std::move(read.analysed);
            }
        } catch (const std::exception&) { // the worker ran out of memory: try again here
        }
    }
    if (!fFileExists(path))
        return std::nullopt;
    // The update never writes DiskVolume: the analysis needs none.
    return analyseMidiFile(path, QString());
}

UpdateLookAhead::UpdateLookAhead(int workers)
    : m_workers(workers, "sdx-update-read")
{
}

RecordFile UpdateLookAhead::reached(const QString& path, const catalogue::Recordset& foundSet)
{
    if (!m_workers.runAhead())
        return {};
    const int current = foundSet.absolutePosition();
    RecordFile file;
    if (!m_ahead.empty() && m_ahead.front().position == current && m_ahead.front().path == path) {
        file = RecordFile(std::move(m_ahead.front().result));
        m_ahead.pop_front();
    } else {
        forget(); // not the order foreseen: start again after this record
    }
    // After forget the position is 0, so at record 5 this gives 6; with records up to 8 queued it
    // stays 9.
    m_nextPosition = std::max(m_nextPosition, current + 1);
    topUp(current, foundSet);
    return file;
}

void UpdateLookAhead::discard(AnalysedFile&& analysed)
{
    if (m_workers.runAhead())
        m_spent.push_back(std::move(analysed));
}

std::optional<QString> UpdateLookAhead::pathAhead(int position, int current, const catalogue::Recordset& foundSet)
{
    if (const auto known = m_paths.find(position); known != m_paths.end())
        return known->second;
    const std::optional<QVariant> longName = foundSet.valueAhead(position - current, QStringLiteral("LongName"));
    if (!longName)
        return std::nullopt; // not read yet
    const std::optional<QVariant> volume = foundSet.valueAhead(position - current, QStringLiteral("DiskVolume"));
    return m_paths.emplace(position, recordFilePath(longName->toString(), volume ? volume->toString() : QString()))
        .first->second;
}

void UpdateLookAhead::topUp(int current, const catalogue::Recordset& foundSet)
{
    if (current < 0)
        return;
    // Rounds of the workers' usual window: a worker the machine leaves waiting for a
    // while (a loaded machine) holds up the record the run waits for, and the other
    // workers then have this much more work before they run out of it.
    constexpr std::size_t kWindowRounds = 4;
    const std::size_t window = kWindowRounds * m_workers.window();
    // Handed on half a window at a time, not one job per record: a job handed to a
    // worker that waits for work wakes it, and on a busy machine the woken worker takes
    // this thread's processor for the length of its job, record after record.
    if (m_ahead.size() > window / 2)
        return;
    if (!m_spent.empty()) {
        m_workers.submit([spent = std::move(m_spent)]() mutable { spent.clear(); });
        m_spent.clear();
    }
    while (m_ahead.size() < window) {
        std::optional<QString> path = pathAhead(m_nextPosition, current, foundSet);
        if (!path)
            return; // not read yet: handed on once the set has read it
        m_paths.erase(m_nextPosition);
        Ahead ahead { m_nextPosition++, std::move(*path), {} };
        // The file a round of the workers later, for the kernel to read meanwhile
        // (its path kept for when it is handed on).
        const std::optional<QString> later = pathAhead(m_nextPosition - 1 + m_workers.workers(), current, foundSet);
        ahead.result
            = m_workers.submit([path = ahead.path, next = later.value_or(QString())] { return readAhead(path, next); });
        m_ahead.push_back(std::move(ahead));
    }
}

void UpdateLookAhead::forget()
{
    m_workers.forgetQueued();
    m_ahead.clear();
    m_paths.clear();
    m_nextPosition = 0;
}

} // namespace sdx::maintenance
