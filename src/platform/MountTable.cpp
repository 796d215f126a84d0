#include "platform/MountTable.h"

#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx {
namespace {

const QString kSystemMountInfo = QStringLiteral("/proc/self/mountinfo");

std::mutex g_mutex; // the scan's workers ask for stored names
QString g_mountInfoFile;
std::optional<MountEntry> g_lastShareMount; // the mount the last stored name was found on
std::optional<MountEntry> g_lastFoundMount; // the mount the last record's file was found on

} // namespace

// Plain POSIX reads: the kernel's own files report a size of 0, and errno has to
// survive for the error text.
QByteArray readMountInfo(const QString& path)
{
    const int fd = ::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw appErrorFromErrno(errno);
    QByteArray text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = errno;
            ::close(fd);
            if (got < 0)
                throw appErrorFromErrno(error);
            return text;
        }
        text.append(buffer, got);
    }
}

namespace {

bool isSmb(const QString& fsType)
{
    return fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3") || fsType == QLatin1String("smbfs");
}

QString withoutTrailingSlashes(QString text, qsizetype keep)
{
    while (text.size() > keep && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString smbShareName(QString source)
{
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!source.startsWith(QLatin1String("//")))
        return source;
    // //host/share[/folder...]: host and share have no case, the folders may have.
    const qsizetype hostEnd = source.indexOf(QLatin1Char('/'), 2);
    const qsizetype shareEnd = hostEnd < 0 ? -1 : source.indexOf(QLatin1Char('/'), hostEnd + 1);
    const qsizetype caseless = shareEnd < 0 ? source.size() : shareEnd;
    return withoutTrailingSlashes(source.left(caseless).toLower() + source.mid(caseless), 2);
}

QString hostPathShareName(const QString& source)
{
    // host:/path (NFS, GlusterFS, CephFS, sshfs's user@host:/path); an IPv6 address
    // is written in brackets.
    const qsizetype bracket = source.indexOf(QLatin1Char('['));
    const qsizetype colon = bracket >= 0 && bracket < source.indexOf(QLatin1Char(':'))
        ? source.indexOf(QLatin1String("]:"), bracket) + 1
        : source.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return source;
    const qsizetype at = source.lastIndexOf(QLatin1Char('@'), colon);
    const qsizetype hostStart = at < 0 ? 0 : at + 1;
    QString path = source.mid(colon + 1);
    if (path.startsWith(QLatin1Char('/')))
        path = withoutTrailingSlashes(path, 1);
    return source.left(hostStart) + source.mid(hostStart, colon - hostStart).toLower() + QLatin1Char(':') + path;
}

bool below(const QString& folder, const QString& path)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.startsWith(folder) && (path.size() == folder.size() || path[folder.size()] == QLatin1Char('/'));
}

// The path with its folder free of symbolic links; the name itself is kept, so that a
// link on the share is catalogued as the link every workstation sees.
QString canonicalFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return path;
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    std::unique_ptr<char, decltype(&std::free)> resolved(
        realpath(platform::encodePath(folder).constData(), nullptr), &std::free);
    if (!resolved)
        return path;
    const QString real = platform::decodePath(resolved.get());
    return (real == QLatin1String("/") ? QString() : real) + path.mid(slash);
}

std::optional<QString> storedOn(const MountEntry& mount, const QString& diskVolume, const QString& path)
{
    if (shareNameOf(mount) != diskVolume)
        return std::nullopt;
    return pathBelowShare(mount, path);
}

} // namespace

bool isNetworkFileSystem(const QString& fsType)
{
    static const QStringList kTypes { QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("ceph"), QStringLiteral("glusterfs"),
        QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("sshfs"), QStringLiteral("9p"),
        QStringLiteral("afs"), QStringLiteral("lustre") };
    return kTypes.contains(fsType);
}

QString shareNameOf(const MountEntry& mount)
{
    if (!isNetworkFileSystem(mount.fsType) || mount.source.isEmpty())
        return {};
    if (isSmb(mount.fsType))
        return smbShareName(mount.source);
    if (mount.source.startsWith(QLatin1String("//")))
        return withoutTrailingSlashes(mount.source, 2);
    if (mount.source.contains(QLatin1Char(':')))
        return hostPathShareName(mount.source);
    return mount.fsType + QLatin1Char(':') + mount.source;
}

std::optional<QString> pathBelowShare(const MountEntry& mount, const QString& canonicalPath)
{
    if (!below(mount.mountPoint, canonicalPath))
        return std::nullopt;
    QString rest = canonicalPath.mid(mount.mountPoint == QLatin1String("/") ? 1 : mount.mountPoint.size() + 1);
    const QString root = withoutTrailingSlashes(mount.root, 1);
    if (root.isEmpty() || root == QLatin1String("/"))
        return rest;
    const QString folder = root.mid(root.startsWith(QLatin1Char('/')) ? 1 : 0);
    return rest.isEmpty() ? folder : folder + QLatin1Char('/') + rest;
}

QString pathOnMount(const MountEntry& mount, const QString& belowShare)
{
    const QString root = withoutTrailingSlashes(mount.root, 1);
    QString rest = belowShare;
    if (!root.isEmpty() && root != QLatin1String("/")) {
        const QString folder = root.mid(root.startsWith(QLatin1Char('/')) ? 1 : 0);
        if (rest == folder)
            rest.clear();
        else if (rest.startsWith(folder + QLatin1Char('/')))
            rest = rest.mid(folder.size() + 1);
        else
            return {};
    }
    if (rest.isEmpty())
        return mount.mountPoint;
    return mount.mountPoint == QLatin1String("/") ? QLatin1Char('/') + rest
                                                  : mount.mountPoint + QLatin1Char('/') + rest;
}

void setMountInfoFile(const QString& path)
{
    const std::lock_guard lock(g_mutex);
    g_mountInfoFile = path;
    g_lastShareMount.reset();
    g_lastFoundMount.reset();
}

QString mountInfoFile()
{
    const std::lock_guard lock(g_mutex);
    return g_mountInfoFile.isEmpty() ? kSystemMountInfo : g_mountInfoFile;
}

QList<MountEntry> readMountTable()
{
    // Read every time (mounts come and go), parsed again only when it has changed.
    static std::mutex parsedMutex;
    static QByteArray lastText;
    static QList<MountEntry> lastMounts;
    const QByteArray text = readMountInfo(mountInfoFile());
    const std::lock_guard lock(parsedMutex);
    if (text != lastText) {
        lastMounts = parseMountInfo(text);
        lastText = text;
    }
    return lastMounts;
}

QString storedFileName(const QString& path, const QString& diskVolume)
{
    // Every share name has a ':' or begins with "//"; other labels need no look-up.
    if (diskVolume.isEmpty() || !(diskVolume.contains(QLatin1Char(':')) || diskVolume.startsWith(QLatin1String("//"))))
        return path;
    QString folderSlash;
    QString file = path;
    if (file.size() > 1 && file.endsWith(QLatin1Char('/'))) {
        file.chop(1);
        folderSlash = QStringLiteral("/");
    }
    const QString real = canonicalFolder(file);
    const auto withSlash = [&](const QString& name) { return name.isEmpty() ? name : name + folderSlash; };
    {
        // A scan asks for every file of the same share: the mount found last is tried first.
        const std::lock_guard lock(g_mutex);
        if (g_lastShareMount) {
            if (const std::optional<QString> name = storedOn(*g_lastShareMount, diskVolume, real))
                return withSlash(*name);
        }
    }
    QList<MountEntry> mounts;
    try {
        mounts = readMountTable();
    } catch (const AppError&) {
        return path;
    }
    const std::optional<MountEntry> mount = findMount(mounts, real);
    if (!mount)
        return path;
    const std::optional<QString> name = storedOn(*mount, diskVolume, real);
    if (!name)
        return path;
    const std::lock_guard lock(g_mutex);
    g_lastShareMount = mount;
    return withSlash(*name);
}

QString recordFilePath(const QString& longName, const QString& diskVolume)
{
    if (longName.isEmpty() || longName.startsWith(QLatin1Char('/')))
        return longName;
    {
        // A run asks for record after record of one share: where the last file was
        // found is tried first. Only a file that is there answers; anything else (the
        // share moved or gone) reads the table again.
        const std::lock_guard lock(g_mutex);
        if (g_lastFoundMount && shareNameOf(*g_lastFoundMount) == diskVolume) {
            const QString local = pathOnMount(*g_lastFoundMount, longName);
            struct stat st
            {
            };
            if (!local.isEmpty() && ::stat(platform::encodePath(local).constData(), &st) == 0)
                return local;
        }
    }
    QList<MountEntry> mounts;
    try {
        mounts = readMountTable();
    } catch (const AppError&) {
        return {};
    }
    for (const MountEntry& mount : mounts) {
        if (shareNameOf(mount) != diskVolume)
            continue;
        const QString local = pathOnMount(mount, longName);
        if (!local.isEmpty()) {
            const std::lock_guard lock(g_mutex);
            g_lastFoundMount = mount;
            return local;
        }
    }
    return {};
}

QString shownFileName(const QString& longName, const QString& diskVolume)
{
    if (longName.isEmpty() || longName.startsWith(QLatin1Char('/')))
        return longName;
    return diskVolume.endsWith(QLatin1Char('/')) ? diskVolume + longName : diskVolume + QLatin1Char('/') + longName;
}

} // namespace sdx
