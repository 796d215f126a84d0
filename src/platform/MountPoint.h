#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sdx {

// One line of /proc/self/mountinfo: the file system mounted at a folder.
struct MountEntry
{
    unsigned major = 0; // device numbers as the kernel reports them (0 for virtual
    unsigned minor = 0; // and some multi-device file systems such as btrfs)
    QString root; // folder of the file system shown at the mount point
    QString mountPoint; // absolute, '/' for the root file system
    QString fsType; // "ext4", "vfat", "iso9660", "tmpfs", ...
    QString source; // "/dev/sdb1", "/dev/loop0", "tmpfs", "server:/share"
};

// The kernel writes blanks, tabs, line breaks and backslashes in mountinfo fields as
// three-digit octal escapes ("\040" for a blank); this undoes them.
QString unescapeMountField(const QByteArray& field);

// Parses the text of a mountinfo file; malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);

// The mount holding an absolute, symlink-free path: the longest mount point that is
// the path itself or one of its parent folders. Where several mounts share that
// mount point the last one listed is the one on top and wins.
std::optional<MountEntry> findMount(const QList<MountEntry>& mounts, const QString& canonicalPath);

} // namespace sdx
