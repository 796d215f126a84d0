#pragma once

#include <QString>

namespace sdx::fileops {

inline const QString kNoTargetVolumeText
    = QStringLiteral("There's no volume on disk, you must label it before you move files and records");

// The folder dialog (folders only, no title, no preset folder): the chosen folder
// with a closing "/" (the root "/" as it is), or an empty text when none was chosen.
// A failure of the dialog is reported with the tag of p_Browse and gives the empty
// text.
QString p_Browse();

// True when the volume that holds the path (a file that need not exist yet) has a
// label; otherwise shows kNoTargetVolumeText and gives false. A look-up that fails
// throws AppError, for the calling command to report with its own tag.
bool fCheckTargetVolume(const QString& path);

// Steps shared by copy and move: the folder dialog, the target (that folder and the
// file's name), the volume check of the target. Empty when the command is to end:
// no folder chosen, no label, or the target is the file itself (also under another
// spelling of its path, e.g. through a linked folder). Throws AppError.
QString chooseTargetFor(const QString& current);

// The label of the volume that holds the path (looked up through its folder, since
// the file itself may not exist yet). Throws AppError.
QString targetVolumeLabel(const QString& path);

} // namespace sdx::fileops
