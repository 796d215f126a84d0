#pragma once

#include "platform/MountPoint.h"

#include <QList>
#include <QString>

#include <optional>

namespace sdx {

// Files on network shares. A network file system has no label of its own; the
// volume label of a share is its name as the server exports it (the mount source,
// "nas:/export/midi", "//nas/midi"), and the record keeps the file's path below the
// share, relative (no leading '/'), so that every workstation finds the file wherever
// it mounts the share. A LongName that is an absolute path is a file of a local
// volume and is used as it is.

// The file systems taken for network shares: nfs, nfs4, cifs, smb3, smbfs, ceph,
// glusterfs, fuse.glusterfs, fuse.sshfs, sshfs, 9p, afs, lustre.
bool isNetworkFileSystem(const QString& fsType);

// The share name of a network mount, empty for any other mount. The source as the
// kernel lists it, made the same on every workstation: a trailing '/' of the path
// dropped, the host in small letters (host names have no case) and, for SMB, the
// share name too (SMB share names have none); backslashes of an SMB source become '/'.
// A source without a host part (a 9p tag, AFS) gets its type in front ("9p:tag").
QString shareNameOf(const MountEntry& mount);

// The path below the share of a file on a network mount ('/'-separated, no leading
// '/', empty for the share's root folder); nullopt when the path is not on the mount.
// A mount that shows a folder of the share (a bind mount, root "/Jazz") puts that
// folder in front.
std::optional<QString> pathBelowShare(const MountEntry& mount, const QString& canonicalPath);

// Where a path below the share lies on this mount; empty when the mount does not show
// it (it shows another folder of the share).
QString pathOnMount(const MountEntry& mount, const QString& below);

// The mount table read by this process: /proc/self/mountinfo unless a test names a
// file of the same form. An empty path goes back to the system's.
void setMountInfoFile(const QString& path);
QString mountInfoFile();
// The mounts of that table; throws AppError when it cannot be read.
QList<MountEntry> readMountTable();
// The text of a mount table file; throws AppError when it cannot be read.
QByteArray readMountInfo(const QString& file);

// The LongName a file gets in a record with the volume label diskVolume: its path
// below the share when diskVolume names the share the file lies on, else the path
// itself (every local volume).
QString storedFileName(const QString& path, const QString& diskVolume);

// The local path of a record's file: a LongName below a share is looked up among the
// mounts of that share (the first one that shows it); empty when the share is not
// mounted here, which counts as an absent file. An absolute LongName is given back as
// it is.
QString recordFilePath(const QString& longName, const QString& diskVolume);

// A record's file as a person reads it where it cannot be found here: a file below a
// share is named by the share and that path ("nas:/export/midi/Jazz/x.mid"), for
// messages and log entries only (it is no local path).
QString shownFileName(const QString& longName, const QString& diskVolume);

} // namespace sdx
