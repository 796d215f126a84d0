#pragma once

#include <QString>

namespace sdx::scan {

inline const QString kNoVolumeText
    = QStringLiteral("There's no volume on disk, you must label it before you scan or save new records");

// Reads the label of the volume holding gsSearchPath into gsDiskVolume and sets
// gbVolumeOk. A volume without a label is refused with kNoVolumeText; a look-up that
// fails shows its error. Both leave gbVolumeOk false.
void CheckVolume();

} // namespace sdx::scan
