#include "shell/ui/CommandHooks.h"

#include "catalogue/MainHost.h"
#include "external/MMControl.h"
#include "external/PlayMode.h"
#include "external/ProgramStarts.h"
#include "external/ui/frmConfig.h"
#include "fileops/FileCommands.h"
#include "maintenance/ui/FindDuplicatesCommand.h"
#include "maintenance/ui/FindSimilarCommand.h"
#include "maintenance/ui/RunCommands.h"
#include "musicview/ui/MusicViewCommand.h"
#include "records/RecordClipboard.h"
#include "records/ui/BulkDeleteCommand.h"
#include "scan/ui/ScanCommands.h"
#include "shell/ui/CompactCommand.h"
#include "shell/ui/ExternalHosts.h"
#include "shell/ui/MainToolbar.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/OpenCatalogueCommand.h"
#include "shell/ui/frmAbout.h"

#include <QAction>
#include <QToolBar>

namespace sdx::shell {
namespace {

// Play mode on the current record, as a press of "TogglePlayMode" starts it; one that
// is on already (on another record's file) ends first. False when it did not start.
bool pressPlayButton(frmtabData& host)
{
    QAction* play = host.toolbarAction(QStringLiteral("TogglePlayMode"));
    if (!play || !play->isEnabled() || !host.toolbar().toolBar()->isEnabled())
        return false;
    if (play->isChecked())
        play->trigger();
    play->trigger();
    return play->isChecked();
}

} // namespace

CommandHooks defaultCommandHooks(frmtabData& host)
{
    CommandHooks hooks;
    hooks.OpenCatalogue = [&host] { OpenCatalogue(host); };
    hooks.p_FileCopy = [&host] { fileops::p_FileCopy(host); };
    hooks.p_FileMove = [&host] { fileops::p_FileMove(host); };
    hooks.p_FileRename = [&host] { fileops::p_FileRename(host); };
    hooks.p_FileDelete = [&host] { fileops::p_FileDelete(host); };
    hooks.AddOneFile = [&host] { scan::AddOneFile(host); };
    hooks.BrowseDialogAndScan = [&host] { scan::BrowseDialogAndScan(host); };
    // Outside programs and playback; play mode lives as long as the window.
    auto* hosts = new ExternalHosts(host);
    auto* playMode = new external::PlayMode(*hosts, hosts);
    hooks.frmConfig = [&host] { external::showConfiguration(&host); };
    hooks.ShowLogFile = [] { external::ShowLogFile(); };
    hooks.StartSequenzer = [hosts] { external::StartSequenzer(*hosts); };
    hooks.StartMixer = [hosts] { external::StartMixer(*hosts); };
    hooks.ShowLyrics = [hosts] { external::ShowLyrics(*hosts); };
    hooks.EnablePlayMid = [playMode](bool on) { playMode->EnablePlayMid(on); };
    hooks.CompactSonduvex = [&host] { runCompaction(host); };
    hooks.frmAbout = [&host] { frmAbout::showModal(&host); };
    hooks.cmdClipboard_Click = [&host] { records::cmdClipboard_Click(host.dattabData()); };
    hooks.p_DeleteMoreRecords = [&host] { records::p_DeleteMoreRecords(host.recordPage()); };
    hooks.FindDuplicates = [&host] { maintenance::FindDuplicates(host); };
    hooks.FindSimilar = [&host] { maintenance::FindSimilar(host); };
    // The Music view's cursor follows play mode's device; a click on its roll starts
    // play mode as the user's press of the play button would.
    hooks.ShowMusicView = [&host, playMode] {
        musicview::showMusicView(host, &host, &playMode->MMControl1(), [&host] { return pressPlayButton(host); });
    };
    hooks.frmUpdate = [&host] { maintenance::showUpdateWindow(host); };
    hooks.frmCompare = [&host] { maintenance::showCompareWindow(host); };
    return hooks;
}

} // namespace sdx::shell
