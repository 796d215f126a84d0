/*
 * Sets the global search path from a picked folder and opens the scan window once the volume check
 * passes. showScanWindow runs inside the try, so an AppError it throws is reported here too.
 */
#include "scan/BrowseDialog.h"

#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "scan/VolumeCheck.h"

#include <QDir>

namespace sdx::scan {

void BrowseDialog(const std::function<void()>& showScanWindow)
{
    try {
        const std::optional<QString> folder = toolkit().browseForFolder(QString(), QString());
        // Returning before the assignment keeps the earlier gsSearchPath.
        if (!folder || folder->isEmpty())
            return;
        gsSearchPath = QDir::cleanPath(QDir::fromNativeSeparators(*folder));
        CheckVolume();
        if (!gbVolumeOk) {
            gsSearchPath.clear();
            return;
        }
        showScanWindow();
    } catch (const AppError& error) {
        reportTrapped(error, QStringLiteral("( modSonduvex.(Allgemein)_BrowseDialog)"));
    }
}

} // namespace sdx::scan
