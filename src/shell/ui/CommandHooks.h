#pragma once

#include <functional>

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::shell {

class frmtabData;

// The routines the main window's commands lead to in the feature folders. Each is
// called by name from the dispatch; an empty one does nothing (its feature has not
// landed yet). Tests replace them to see what a command reached.
struct CommandHooks
{
    // File menu: another catalogue (105), file operations on the current record's file
    std::function<void()> OpenCatalogue;
    std::function<void()> p_FileCopy;
    std::function<void()> p_FileMove;
    std::function<void()> p_FileRename;
    std::function<void()> p_FileDelete;
    // Edit menu and toolbar "open" / "scan"
    std::function<void()> AddOneFile;
    std::function<void()> BrowseDialogAndScan;
    std::function<void()> cmdClipboard_Click; // 207: the record line to the clipboard
    std::function<void()> p_DeleteMoreRecords; // 214
    std::function<void()> FindDuplicates; // 216
    std::function<void()> FindSimilar; // 217
    std::function<void()> ShowMusicView; // 218
    // Options menu
    std::function<void()> frmConfig; // modal
    std::function<void()> ShowLogFile;
    std::function<void()> CompactSonduvex;
    std::function<void()> frmUpdate; // modeless, only in find mode
    std::function<void()> frmCompare; // modeless, only in find mode
    // Toolbar: outside programs and playback
    std::function<void()> StartSequenzer;
    std::function<void()> StartMixer;
    std::function<void()> ShowLyrics;
    std::function<void(bool)> EnablePlayMid;
    // Help menu
    std::function<void()> frmAbout; // modal
};

// The routines of the features that are built into this program.
CommandHooks defaultCommandHooks(frmtabData& host);

// Runs a hook when it is set.
inline void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace sdx::shell
