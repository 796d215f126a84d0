#include "scan/BrowseDialog.h"

#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "scan/VolumeCheck.h"

#include <QDir>

namespace sdx::scan {

void BrowseDialog(const std::function<void()>& showScanWindow)
{
    const std::optional<QString> folder = toolkit().browseForFolder(QString(), QString());
    if (!folder || folder->isEmpty())
        return;
    gsSearchPath = QDir::cleanPath(QDir::fromNativeSeparators(*folder));
    CheckVolume();
    if (!gbVolumeOk) {
        gsSearchPath.clear();
        return;
    }
    showScanWindow();
}

} // namespace sdx::scan
