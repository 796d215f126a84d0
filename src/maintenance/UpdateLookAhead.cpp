#include "maintenance/UpdateLookAhead.h"

#include "catalogue/Recordset.h"
#include "maintenance/ReadAdvice.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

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
    if (!adviseNext.isEmpty())
        adviseReadSoon(adviseNext);
    FileReadAhead read;
    const FileIdentity before = FileIdentity::of(path);
    read.analysed = analyseMidiFile(path, QString());
    if (before.exists && FileIdentity::of(path) == before)
        read.identity = before;
    return read;
}

} // namespace

FileIdentity FileIdentity::of(const QString& path)
{
    FileIdentity identity;
    const QByteArray native = platform::encodePath(path);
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

AnalysedFile RecordFile::analysis(const QString& path)
{
    if (m_ahead.valid()) {
        try {
            FileReadAhead read = m_ahead.get();
            if (read.identity.exists && read.analysed.path == path && FileIdentity::of(path) == read.identity) {
                m_madeAhead = true;
                return std::move(read.analysed);
            }
        } catch (const std::exception&) { // the worker ran out of memory: try again here
        }
    }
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
    m_nextPosition = std::max(m_nextPosition, current + 1);
    topUp(current, foundSet);
    return file;
}

void UpdateLookAhead::topUp(int current, const catalogue::Recordset& foundSet)
{
    if (current < 0)
        return;
    while (m_ahead.size() < m_workers.window()) {
        const std::optional<QVariant> longName
            = foundSet.valueAhead(m_nextPosition - current, QStringLiteral("LongName"));
        if (!longName)
            return; // not read yet: handed on once the set has read it
        const std::optional<QVariant> volume
            = foundSet.valueAhead(m_nextPosition - current, QStringLiteral("DiskVolume"));
        Ahead ahead { m_nextPosition++, recordFilePath(longName->toString(), volume ? volume->toString() : QString()),
            {} };
        // The file a round of the workers later, for the kernel to read meanwhile.
        const auto later = m_nextPosition - 1 + m_workers.workers() - current;
        const std::optional<QVariant> laterName = foundSet.valueAhead(later, QStringLiteral("LongName"));
        const std::optional<QVariant> laterVolume = foundSet.valueAhead(later, QStringLiteral("DiskVolume"));
        const QString next = laterName
            ? recordFilePath(laterName->toString(), laterVolume ? laterVolume->toString() : QString())
            : QString();
        ahead.result = m_workers.submit([path = ahead.path, next] { return readAhead(path, next); });
        m_ahead.push_back(std::move(ahead));
    }
}

void UpdateLookAhead::forget()
{
    m_workers.forgetQueued();
    m_ahead.clear();
    m_nextPosition = 0;
}

} // namespace sdx::maintenance
