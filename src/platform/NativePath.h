#pragma once

#include <QByteArray>
#include <QString>

namespace sdx::platform {

// The one conversion between a path as the program shows and stores it (QString)
// and the bytes the file system knows it by. Every system call that takes a path
// (open, stat, opendir, rename, unlink, ...) gets encodePath(path); every name read
// from the file system (readdir, realpath, ...) goes through decodePath. Never
// QFile::encodeName/decodeName or QFile(QString): names that are not valid UTF-8
// must come back to the very same bytes.
QByteArray encodePath(const QString& path);
QString decodePath(const QByteArray& bytes);
inline QString decodePath(const char* bytes)
{
    return decodePath(QByteArray(bytes));
}

} // namespace sdx::platform
