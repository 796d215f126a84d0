/*
 * Opens the update and compare windows; they are allocated without a delete here, because closing
 * one destroys it.
 */
#include "maintenance/ui/RunCommands.h"

#include "maintenance/ui/frmCompare.h"
#include "maintenance/ui/frmUpdate.h"

namespace sdx::maintenance {

void showUpdateWindow(catalogue::MainHost& host)
{
    auto* window = new frmUpdate(host);
    window->show();
}

void showCompareWindow(catalogue::MainHost& host)
{
    auto* window = new frmCompare(host);
    window->show();
}

} // namespace sdx::maintenance
