/*
 * Answers which volume label belongs to the file system a path lies on. The path is resolved to
 * its canonical form and matched against the mount table; a network mount then gives its share
 * name, any other mount leads to the block device behind it. For a device the udev record is asked
 * first, then libblkid, and for optical discs the volume descriptor itself, each only when the one
 * before gave no answer. An empty label means none was found, while a path, mount table or device
 * that cannot be read throws.
 */
#include "platform/VolumeLabel.h"

#include "platform/ErrorNumbers.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

#include <QFile>

#include <blkid/blkid.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sdx {
namespace {

// Not owned: a source set here must outlive its use, or be taken back with nullptr.
VolumeLabelSource* g_source = nullptr;

// Only trailing blanks go, so "MY DISK   " becomes "MY DISK" and a field of blanks alone becomes
// empty.
QString trimmedLabel(QString label)
{
    while (label.endsWith(QLatin1Char(' ')))
        label.chop(1);
    return label;
}

QString canonicalPath(const QString& path)
{
    const QByteArray encoded = platform::encodePath(path);
    // With a null buffer realpath allocates the result by malloc, hence std::free. It fails for a
    // path that does not exist.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(encoded.constData(), nullptr), &std::free);
    if (!resolved)
        throw appErrorFromErrno(errno);
    return platform::decodePath(resolved.get());
}

// Plain POSIX reads: the kernel's own files report a size of 0, and errno has to
// survive for the error text.
class FileDescriptor
{
public:
    explicit FileDescriptor(const QString& path)
        : m_fd(::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // A throwing constructor runs no destructor, so close never sees -1.
        if (m_fd < 0)
            throw appErrorFromErrno(errno);
    }
    ~FileDescriptor() { ::close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

struct BlockDevice
{
    QString node; // a path that opens the device, empty when unknown
    unsigned major = 0;
    unsigned minor = 0;
};

// The block device behind a mount: its source when that is a device node (this also
// covers btrfs, whose mountinfo numbers are anonymous), else the numbers the kernel
// reports. Virtual and network file systems have none.
std::optional<BlockDevice> blockDeviceOf(const MountEntry& mount)
{
    struct stat st
    {
    };
    if (mount.source.startsWith(QLatin1Char('/')) && ::stat(platform::encodePath(mount.source).constData(), &st) == 0
        && S_ISBLK(st.st_mode)) {
        return BlockDevice { mount.source, ::major(st.st_rdev), ::minor(st.st_rdev) };
    }
    // Major 0 marks the kernel's anonymous devices, such as tmpfs.
    if (mount.major == 0)
        return std::nullopt;
    const QString node = QStringLiteral("/dev/block/%1:%2").arg(mount.major).arg(mount.minor);
    // Without a node the numbers still serve to find the udev record.
    return BlockDevice { QFile::exists(node) ? node : QString(), mount.major, mount.minor };
}

struct ProbeDeleter
{
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

} // namespace

VolumeLabelSource& volumeLabels()
{
    static SystemVolumeLabels system;
    return g_source ? *g_source : system;
}

void setVolumeLabels(VolumeLabelSource* source)
{
    g_source = source;
}

SystemVolumeLabels::SystemVolumeLabels(QString mountInfoFile, QString udevDataFolder)
    : m_mountInfoFile(std::move(mountInfoFile))
    , m_udevDataFolder(std::move(udevDataFolder))
{
}

MountEntry SystemVolumeLabels::mountOf(const QString& path) const
{
    // Links are resolved first, since a link may lead onto another mount than the one it lies on.
    const QString canonical = canonicalPath(path);
    const QString table = m_mountInfoFile.isEmpty() ? mountInfoFile() : m_mountInfoFile;
    const std::optional<MountEntry> mount = findMount(parseMountInfo(readMountInfo(table)), canonical);
    if (!mount)
        throw AppError(err::PathNotFound, errorDescription(err::PathNotFound));
    return *mount;
}

QString SystemVolumeLabels::mountPoint(const QString& path)
{
    return mountOf(path).mountPoint;
}

QString SystemVolumeLabels::label(const QString& path)
{
    const MountEntry mount = mountOf(path);
    if (isNetworkFileSystem(mount.fsType))
        return shareNameOf(mount);
    const std::optional<BlockDevice> device = blockDeviceOf(mount);
    if (!device)
        return {};

    QFile record(QStringLiteral("%1/b%2:%3").arg(m_udevDataFolder).arg(device->major).arg(device->minor));
    if (record.open(QIODevice::ReadOnly)) {
        // A known but empty label ends the search too, which spares opening the device.
        if (const std::optional<QString> known = udevLabel(record.readAll()))
            return *known;
    }
    if (device->node.isEmpty())
        return {};
    const QString probed = probeDeviceLabel(device->node);
    if (!probed.isEmpty())
        return probed;
    if (mount.fsType == QLatin1String("iso9660") || mount.fsType == QLatin1String("udf"))
        return iso9660VolumeId(device->node);
    return {};
}

QString decodeUdevEncoded(const QByteArray& value)
{
    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "\xc3\xa4" is a single "ä".
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x') {
            bool ok = false;
            const int byte = value.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(byte));
                // Together with the loop's own step this passes the four characters of "\x20".
                i += 3;
                continue;
            }
        }
        out.append(value[i]);
    }
    return QString::fromUtf8(out);
}

// Three outcomes: a label, an empty text when udev examined the file system and found none, and
// nullopt when the record says nothing, so that the caller probes.
std::optional<QString> udevLabel(const QByteArray& record)
{
    bool probed = false;
    std::optional<QString> plain;
    std::optional<QString> encoded;
    for (const QByteArray& line : record.split('\n')) {
        if (line.startsWith("E:ID_FS_TYPE="))
            probed = true;
        else if (line.startsWith("E:ID_FS_LABEL_ENC="))
            encoded = decodeUdevEncoded(line.mid(18));
        else if (line.startsWith("E:ID_FS_LABEL="))
            plain = QString::fromUtf8(line.mid(14));
    }
    // The encoded form wins because udev replaces unsafe characters in the plain one.
    if (encoded && !encoded->isEmpty())
        return encoded;
    if (plain && !plain->isEmpty())
        return plain;
    if (probed || encoded || plain)
        return QString();
    return std::nullopt;
}

QString probeDeviceLabel(const QString& device)
{
    // Cleared so that an older errno is not reported; EIO stands in when the library sets none.
    errno = 0;
    std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
        blkid_new_probe_from_filename(platform::encodePath(device).constData()));
    if (!probe)
        throw appErrorFromErrno(errno ? errno : EIO);
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // Nothing recognised, an ambiguous result and a read error all count as no label.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return {};
    const char* value = nullptr;
    size_t length = 0;
    if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, &length) != 0 || !value)
        return {};
    // The value belongs to the probe, so it is copied before the probe is freed.
    return trimmedLabel(QString::fromUtf8(value));
}

QString iso9660VolumeId(const QString& device)
{
    // The first 16 sectors of 2048 bytes are the system area; the descriptors start at byte 32768.
    constexpr off_t kDescriptorOffset = 16 * 2048;
    FileDescriptor fd(device);
    char descriptor[2048];
    const ssize_t got = ::pread(fd.get(), descriptor, sizeof descriptor, kDescriptorOffset);
    if (got < 0)
        throw appErrorFromErrno(errno);
    // The volume identifier fills bytes 40 to 71, so 72 bytes suffice; type 1 is the primary
    // descriptor.
    if (got < 72 || descriptor[0] != 1 || QByteArray(descriptor + 1, 5) != "CD001")
        return {};
    return trimmedLabel(QString::fromLatin1(descriptor + 40, 32));
}

} // namespace sdx
