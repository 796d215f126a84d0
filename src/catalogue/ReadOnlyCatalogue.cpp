#include "catalogue/ReadOnlyCatalogue.h"

#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sdx::catalogue {
namespace {

// As the process opens files: by its effective user and groups.
bool writable(const QByteArray& path)
{
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

bool onReadOnlyMount(const QByteArray& path)
{
    struct statvfs fs
    {
    };
    return ::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

// stat only: the log is never opened outside SQLite.
qint64 sizeOf(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
}

} // namespace

bool catalogueIsReadOnly(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray file = platform::encodePath(info.absoluteFilePath());
    const QByteArray folder = platform::encodePath(info.absolutePath());
    return !writable(file) || !writable(folder) || onReadOnlyMount(file);
}

QString readOnlyOpenName(const QString& path)
{
    const QByteArray file = platform::encodePath(QFileInfo(path).absoluteFilePath());
    // An empty log holds no commits (a reader of an older version may have left one).
    const bool logHoldsCommits = sizeOf(file + "-wal") > 0;
    if (logHoldsCommits && sizeOf(file + "-shm") < 0)
        throw AppError(err::PermissionDenied,
            QStringLiteral("The catalogue %1 is read-only, and the changes in its write-ahead log cannot be read "
                           "without its index file %1-shm.")
                .arg(path));
    // The path's bytes as they are, so that a name that is not UTF-8 opens the same file.
    return QStringLiteral("file://") + QString::fromLatin1(file.toPercentEncoding("/"))
        + (logHoldsCommits ? QStringLiteral("?mode=ro&readonly_shm=1") : QStringLiteral("?mode=ro&immutable=1"));
}

AppError readOnlyRefusal(const QString& path)
{
    return AppError(err::PermissionDenied, QStringLiteral("The catalogue %1 is read-only.").arg(path));
}

} // namespace sdx::catalogue
