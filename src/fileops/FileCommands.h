#pragma once

#include <QString>

#include <functional>

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::fileops {

// The File menu's commands on the file of the current record of the main window's
// set (dattabData), keeping the record in step. Each ends without a word when that
// file is not on disk, reports a failing step as the error's description followed by
// its own source tag (OK box, application title), and never loses the file.

inline const QString kMovedToText = QStringLiteral("  moved to  ");
inline const QString kMoveTitle = QStringLiteral("Sonduvex32 move file");
inline const QString kRenamePrompt = QStringLiteral("Please enter the new filename");
inline const QString kRenamedToText = QStringLiteral("  renamed to  ");
inline const QString kRenameTitle = QStringLiteral("Sonduvex32 rename file");
inline const QString kDeleteQuestion = QStringLiteral("Are you sure on deleting the file?");
inline const QString kDeleteTitle = QStringLiteral("Sonduvex32 delete file");
inline const QString kKilledText = QStringLiteral("  killed!");
// A rename to a hidden name ("." first) is refused with this, before anything changes.
inline const QString kHiddenNameText = QStringLiteral(
    "Bad file name: a name that begins with \".\" is hidden, and the record could not follow the file");
inline constexpr int kBadFileName = 52;

inline const QString kFileCopyTag = QStringLiteral("( modFileHandling.(Allgemein)_p_FileCopy)");
inline const QString kFileMoveTag = QStringLiteral("( modFileHandling.(Allgemein)_p_FileMove)");
inline const QString kFileRenameTag = QStringLiteral("( modFileHandling.(Allgemein)_p_FileRename)");
inline const QString kFileDeleteTag = QStringLiteral("( modFileHandling.(Allgemein)_p_FileDelete)");

// 101: copies the file into a chosen folder on a labelled volume, replacing a file of
// that name there; nothing is shown and the catalogue is not touched.
void p_FileCopy(catalogue::MainHost& host);

// 102: moves the file into a chosen folder on a labelled volume and rewrites the
// record's LongName and DiskVolume. Another file of that name is never replaced.
void p_FileMove(catalogue::MainHost& host);
// The same; beforeOriginalRemoved runs when a move across file systems has the whole
// file at the target and the original is about to be removed (tests).
void p_FileMove(catalogue::MainHost& host, const std::function<void()>& beforeOriginalRemoved);

// 103: gives the file the path typed into the input box (preset with the current
// path; a bare name stays in the file's folder) and rewrites LongName. Another file
// of that name is never replaced; the rename does not cross file systems. A name that
// begins with "." (hidden) is refused before anything changes (kHiddenNameText).
void p_FileRename(catalogue::MainHost& host);

// 104: after a Yes to the question, deletes the file and then its record.
void p_FileDelete(catalogue::MainHost& host);

} // namespace sdx::fileops
