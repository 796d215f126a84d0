/*
 * Carries a finished file from a temporary name to its final one with Linux file calls. The caller
 * builds the file under the name from temporarySibling, then publishNoReplace flushes it, moves it
 * and flushes the folder, so that both contents and name are on disk on return. The same name
 * prefix lets removeStaleTemporaries find leftovers and read the process id back out of them.
 */
#include "catalogue/AtomicCreate.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sdx::catalogue {
namespace {

QString temporaryPrefix(const QString& target)
{
    return QStringLiteral(".") + QFileInfo(target).fileName() + QStringLiteral(".new-");
}

void flush(const QString& path, int flags)
{
    const int fd = ::open(platform::encodePath(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw appErrorFromErrno(errno);
    const int result = ::fsync(fd);
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // A folder on a file system that cannot flush folders (EINVAL) is as far as it goes.
    if (result != 0 && error != EINVAL)
        throw appErrorFromErrno(error);
}

bool processRuns(pid_t pid)
{
    // Signal 0 delivers nothing and only tests the pid. EPERM means that the process exists but
    // belongs to another user, so it counts as running.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

QString temporarySibling(const QString& target)
{
    // Keeps names apart within one process, across threads too; the pid keeps processes apart.
    static std::atomic<int> serial { 0 };
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1Char('/') + temporaryPrefix(target)
        + QStringLiteral("%1-%2").arg(::getpid()).arg(++serial);
}

Published publishNoReplace(const QString& temporary, const QString& target)
{
    flush(temporary, O_RDONLY);
    const QByteArray from = platform::encodePath(temporary);
    const QByteArray to = platform::encodePath(target);
    Published published = Published::Created;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // No RENAME_NOREPLACE on this file system: a hard link refuses an existing
            // name just as well; FAT has no hard links either, and there a plain rename
            // after the look-up is the best there is.
            if (::link(from.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                error = 0;
            } else {
                error = errno;
                if (error == EPERM || error == ENOTSUP) {
                    error = QFileInfo::exists(target)                     ? EEXIST
                        : ::rename(from.constData(), to.constData()) == 0 ? 0
                                                                          : errno;
                }
            }
        }
        // EEXIST from any of the three ways is an ordinary outcome: the file already there stays,
        // and only the temporary one goes.
        if (error == EEXIST) {
            removeWithCompanions(temporary);
            published = Published::AlreadyThere;
        } else if (error != 0) {
            removeWithCompanions(temporary);
            throw appErrorFromErrno(error);
        }
    }
    // Done for AlreadyThere as well, since the process that published the file may not have
    // flushed the folder yet.
    flush(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return published;
}

void removeStaleTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QString prefix = temporaryPrefix(target);
    const QStringList names
        = QDir(info.absolutePath()).entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // ".<name>.new-<pid>-<serial>", possibly with a companion suffix.
        bool ok = false;
        // For a target a.mdb, ".a.mdb.new-412-3-journal" gives 412, the text up to the first dash
        // after the prefix. A name with no number there is left alone.
        const pid_t pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (ok && pid > 0 && !processRuns(pid))
            ::unlink(platform::encodePath(info.absolutePath() + QLatin1Char('/') + name).constData());
    }
}

void removeWithCompanions(const QString& file)
{
    for (const char* suffix : { "", "-journal", "-wal", "-shm" })
        ::unlink(platform::encodePath(file + QLatin1String(suffix)).constData());
}

} // namespace sdx::catalogue
