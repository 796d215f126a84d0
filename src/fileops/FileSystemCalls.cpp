/*
 * Wraps the POSIX calls used to inspect, flush and remove files, and splits paths by their text
 * alone. Calls that must succeed turn errno into an AppError, while the two queries answer false
 * for any failed lookup, including a denied one.
 */
#include "fileops/FileSystemCalls.h"

#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::fileops {

void throwErrno(int errnoValue)
{
    throw appErrorFromErrno(errnoValue);
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Descriptor::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Cleared before the call, so the destructor cannot close the same number again if this
    // throws.
    m_fd = -1;
    // After EINTR the descriptor is gone on Linux; only a real failure counts.
    if (::close(fd) != 0 && errno != EINTR)
        throwErrno(errno);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString fileNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool sameFile(const QString& first, const QString& second)
{
    struct stat a
    {
    };
    struct stat b
    {
    };
    if (::stat(platform::encodePath(first).constData(), &a) != 0
        || ::stat(platform::encodePath(second).constData(), &b) != 0)
        return false;
    // An inode number is unique only within its device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool entryExists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &st) == 0;
}

void syncFolder(const QString& folder)
{
    Descriptor fd(::open(platform::encodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        throwErrno(errno);
    // Some file systems cannot flush a folder (EINVAL); their entries are written
    // with the files.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        throwErrno(errno);
    // Closed by hand because the destructor ignores a failing close.
    fd.close();
}

void removeFile(const QString& path)
{
    if (::unlink(platform::encodePath(path).constData()) != 0)
        throwErrno(errno);
}

} // namespace sdx::fileops
