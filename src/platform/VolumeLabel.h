#pragma once

#include "platform/MountPoint.h"

#include <QByteArray>
#include <QString>

namespace sdx {

// Which file system holds a path and what its label is. The program refuses to
// catalogue files of a volume without a label, because the label is what tells two
// removable disks with the same paths apart. Tests install a fake.
class VolumeLabelSource
{
public:
    virtual ~VolumeLabelSource() = default;
    // The mount point of the file system holding the path ('/' separators). Throws
    // AppError when the path or the mount table cannot be read.
    virtual QString mountPoint(const QString& path) = 0;
    // The label of that file system, or an empty text when it has none. Throws
    // AppError when the look-up itself fails.
    virtual QString label(const QString& path) = 0;
};

// The one label source of the process: the system's unless one was set.
VolumeLabelSource& volumeLabels();
void setVolumeLabels(VolumeLabelSource* source); // nullptr: back to the system's

// The system's labels. The mount comes from the mount table; its label from the udev
// database (readable by any user), else from probing the device with libblkid, else,
// for optical media, from the ISO 9660 volume descriptor. A network share is labelled
// with its share name (see MountTable.h). Other file systems without a block device
// (tmpfs, overlay) have no label.
class SystemVolumeLabels : public VolumeLabelSource
{
public:
    // An empty mountInfoFile: the process's mount table (mountInfoFile()).
    explicit SystemVolumeLabels(
        QString mountInfoFile = QString(), QString udevDataFolder = QStringLiteral("/run/udev/data"));

    QString mountPoint(const QString& path) override;
    QString label(const QString& path) override;

    // The mount holding the path (throws AppError).
    MountEntry mountOf(const QString& path) const;

private:
    QString m_mountInfoFile;
    QString m_udevDataFolder;
};

// The label a udev database record gives: ID_FS_LABEL_ENC decoded, else ID_FS_LABEL.
// Empty when udev probed the device (ID_FS_TYPE present) and found no label; nullopt
// when the record says nothing about a file system.
std::optional<QString> udevLabel(const QByteArray& record);

// Undoes the "\x20" escapes udev writes into its *_ENC values.
QString decodeUdevEncoded(const QByteArray& value);

// The LABEL libblkid finds on a device or image file; empty when there is none.
// Throws AppError when the device cannot be opened.
QString probeDeviceLabel(const QString& device);

// The volume identifier of an ISO 9660 primary volume descriptor; empty when the
// device holds none. Throws AppError when the device cannot be read.
QString iso9660VolumeId(const QString& device);

} // namespace sdx
