#pragma once

#include <QString>

#include <functional>

namespace sdx::fileops {

// The file moves of the file commands. None of them ever loses a file: a failure
// leaves the original where it was, and no half-written file under the real name.

// Copies source to target, replacing a file of that name. The copy is written under
// a temporary name in the target folder and renamed into place when complete.
void copyFile(const QString& source, const QString& target);

// Moves source to target; a file already at target is never replaced (AppError 58).
// Within one file system this is a rename. Across file systems (EXDEV) the file is
// copied, flushed and checked, put in place, and only then is the original removed;
// a step that fails removes the new copy again and keeps the original.
// beforeOriginalRemoved runs once the target is complete, just before that removal.
// Move, rename and copy first remove the temporary copies that killed programs left in
// the target folder (catalogue/LeftoverCopies.h).
void moveFile(const QString& source, const QString& target, const std::function<void()>& beforeOriginalRemoved = {});

// Gives source a new path on the same file system without replacing another file
// (58). A target that is the file itself under another spelling (another letter case
// on FAT) is renamed as asked. Across file systems the rename fails (EXDEV, 74).
void renameFile(const QString& source, const QString& target);

} // namespace sdx::fileops
