/*
 * Looks up the label for gsSearchPath and leaves the result in two globals.
 */
#include "scan/VolumeCheck.h"

#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"

namespace sdx::scan {

void CheckVolume()
{
    try {
        const QString label = volumeLabels().label(gsSearchPath);
        if (!label.isEmpty()) {
            gsDiskVolume = label;
            gbVolumeOk = true;
            return;
        }
        // gsDiskVolume keeps its former label here and after an error, so only gbVolumeOk tells
        // whether it is current.
        gbVolumeOk = false;
        toolkit().msgBox(kNoVolumeText, mb::OkOnly + mb::Exclamation, kAppTitle);
    } catch (const AppError& error) {
        gbVolumeOk = false;
        reportTrapped(error, QStringLiteral("( modSonduvex.(Allgemein)_CheckVolume)"));
    }
}

} // namespace sdx::scan
