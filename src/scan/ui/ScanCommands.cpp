/*
 * Gives BrowseDialog a callback that creates and shows a new scan window for the host.
 */
#include "scan/ui/ScanCommands.h"

#include "catalogue/MainHost.h"
#include "scan/BrowseDialog.h"
#include "scan/ui/frmWinSeek.h"

namespace sdx::scan {

void BrowseDialogAndScan(catalogue::MainHost& host)
{
    BrowseDialog([&host] {
        auto* window = new frmWinSeek(host);
        window->show();
    });
}

} // namespace sdx::scan
