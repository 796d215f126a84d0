#pragma once

#include <QString>

namespace sdx::scan {

inline const QString kNoVolumeText
    = QStringLiteral("There's no volume on disk, you must label it before you scan or save new records");

// A share whose name does not fit the catalogue's DiskVolume field (cutting it would
// give two shares one label, and no workstation could find the files again).
QString shareNameTooLongText(const QString& share, int width);

// What a failing label look-up means for a scan of the folder, naming its volume:
// appended to the system's description of the failure.
QString unreadableLabelText(const QString& folder);

// Reads the label of the volume holding gsSearchPath into gsDiskVolume and sets
// gbVolumeOk. A volume without a label is refused with kNoVolumeText; a look-up that
// fails shows its error and what it means (unreadableLabelText); a label longer than
// DiskVolume holds is refused with shareNameTooLongText. All leave gbVolumeOk false.
void CheckVolume();

} // namespace sdx::scan
