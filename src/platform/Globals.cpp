/*
 * Puts the shared flags, scan strings and last error record back to their starting values.
 */
#include "platform/Globals.h"

#include "platform/ErrorReporting.h"

namespace sdx {

void resetGlobals()
{
    gbBusy = gbRunning = gbLogWritten = gbFindMode = gbVolumeOk = false;
    gsSearchPath.clear();
    gsDiskVolume.clear();
    gsPattern.clear();
    clearLastError();
}

} // namespace sdx
