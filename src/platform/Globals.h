#pragma once

#include <QString>

namespace sdx {

// Module-wide state shared by several subsystems: one instance each, living as long
// as the process. Flags are plain bools here (true where the original used -1).
inline bool gbBusy = false; // a scan, update or compare window is loaded
inline bool gbRunning = false; // a scan, update or compare loop may go on
inline bool gbLogWritten = false; // an activity log entry is pending to be shown
inline bool gbFindMode = false; // find mode is active on the main window
inline bool gbVolumeOk = false; // the volume of gsSearchPath has a label
inline QString gsSearchPath; // folder or mount point chosen for a scan or add
inline QString gsDiskVolume; // volume label read by CheckVolume
inline QString gsPattern; // file pattern of the folder walk

// Back to the state of a fresh start (tests).
void resetGlobals();

} // namespace sdx
