#pragma once

#include <QString>

namespace sdx::fileops {

inline const QString kCopyDiffersText = QStringLiteral("The copy does not match the original");

// A complete, flushed and checked copy of a file under a hidden temporary name in the
// target folder, put in place under its real name only when it is whole. Until then
// (and whenever a step fails) no file of the real name is touched, and the temporary
// file is removed again when the copy goes out of scope unplaced.
class TemporaryCopy
{
public:
    // Copies the contents, the permission bits and the modification date (as far as
    // the target file system keeps them), writes the copy to the device and reads it
    // back against the original. Throws AppError and leaves nothing behind.
    TemporaryCopy(const QString& source, const QString& targetFolder);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // The temporary file (a name starting with ".", so no scan lists it, and naming this
    // process, see catalogue/LeftoverCopies.h). The leftovers of killed processes in the
    // target folder are removed before it is made.
    QString path() const { return m_path; }

    // Gives the copy its real name, replacing a file of that name.
    void placeReplacing(const QString& target);
    // Gives the copy its real name; a file of that name is never replaced (AppError
    // 58, "File exists").
    void placeWithoutReplacing(const QString& target);

private:
    void finishPlacing(const QString& target);

    QString m_path;
    bool m_placed = false;
};

// Renames without ever replacing another file: EEXIST (58) when the target exists.
// File systems that do not know the no-replace flag get a look-up before the rename.
// Throws AppError with the rename's errno (EXDEV across file systems).
void renameWithoutReplacing(const QString& from, const QString& to);

} // namespace sdx::fileops
