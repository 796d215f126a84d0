#include "maintenance/MidiFileRead.h"

#include "catalogue/Database.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::maintenance {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

MidiFileRead readMidiFile(const QString& path)
{
    if (path.isEmpty())
        throw appErrorFromErrno(ENOENT);
    // The catalogue itself (named like a MIDI file, in the tree being scanned) is left
    // to SQLite: closing a descriptor of our own would drop the locks of its connections.
    catalogue::Database::refuseOpenCatalogueFile(path);
    const QByteArray native = platform::encodePath(path);
    // Non-blocking, so that a pipe named like a MIDI file cannot stall the scan.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw appErrorFromErrno(errno);
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0)
        throw appErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode))
        throw appErrorFromErrno(EISDIR);

    MidiFileRead file;
    file.size = info.st_size;
    file.lastChanged = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    const auto wanted = static_cast<std::size_t>(std::clamp<qint64>(info.st_size, 0, kMaxMidiBytes));
    file.bytes.resize(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd.get(), file.bytes.data() + done, wanted - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw appErrorFromErrno(errno);
        }
        if (n == 0)
            break; // the file became shorter meanwhile
        done += static_cast<std::size_t>(n);
    }
    file.bytes.resize(done);
    return file;
}

} // namespace sdx::maintenance
