#include "shell/ui/CommandHooks.h"

#include "catalogue/MainHost.h"
#include "scan/ui/ScanCommands.h"

namespace sdx::shell {

CommandHooks defaultCommandHooks(catalogue::MainHost& host)
{
    CommandHooks hooks;
    hooks.AddOneFile = [&host] { scan::AddOneFile(host); };
    hooks.BrowseDialogAndScan = [&host] { scan::BrowseDialogAndScan(host); };
    return hooks;
}

} // namespace sdx::shell
