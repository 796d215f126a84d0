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
//
// The mapping: valid UTF-8 reads as the characters it encodes. Every byte that does
// not start a valid UTF-8 sequence (a Latin-1 "\xe4", a cut-off sequence, an overlong
// form, an encoded surrogate) becomes one reserved private-use character,
// U+F700 + the byte (U+F780..U+F7FF), and goes back to that byte. A name that really
// contains one of the reserved characters (written in UTF-8 as EF 9E xx or EF 9F xx)
// is read byte by byte as three reserved characters, so it, too, comes back exactly.
// Thus encodePath(decodePath(b)) == b for every byte string b.
QByteArray encodePath(const QString& path);
QString decodePath(const QByteArray& bytes);
inline QString decodePath(const char* bytes)
{
    return decodePath(QByteArray(bytes));
}

// Whether the path names a folder (following symbolic links).
bool isFolder(const QString& path);

// The first and last reserved character; U+F700 + byte.
inline constexpr char16_t kFirstByteCharacter = 0xF780;
inline constexpr char16_t kLastByteCharacter = 0xF7FF;

// A path as a person reads it: each reserved character shown as the Windows-1252
// character of its byte (old collections come from Windows and DOS machines, whose
// names are mostly in that code page), so "M\xe4rsche" reads "Märsche". For display
// only: the result does not map back to the file's bytes.
QString readablePath(const QString& path);

} // namespace sdx::platform
