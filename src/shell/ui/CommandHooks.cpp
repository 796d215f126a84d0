#include "shell/ui/CommandHooks.h"

#include "catalogue/MainHost.h"
#include "fileops/FileCommands.h"
#include "scan/ui/ScanCommands.h"

namespace sdx::shell {

CommandHooks defaultCommandHooks(catalogue::MainHost& host)
{
    CommandHooks hooks;
    hooks.p_FileCopy = [&host] { fileops::p_FileCopy(host); };
    hooks.p_FileMove = [&host] { fileops::p_FileMove(host); };
    hooks.p_FileRename = [&host] { fileops::p_FileRename(host); };
    hooks.p_FileDelete = [&host] { fileops::p_FileDelete(host); };
    hooks.AddOneFile = [&host] { scan::AddOneFile(host); };
    hooks.BrowseDialogAndScan = [&host] { scan::BrowseDialogAndScan(host); };
    return hooks;
}

} // namespace sdx::shell
