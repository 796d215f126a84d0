#pragma once

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::scan {

// Command 202 "&Scan for Midi-Files" and the toolbar button "scan": BrowseDialog picks
// a folder into gsSearchPath, CheckVolume reads its label, and the scan window
// frmWinSeek opens modeless over the main window. Cancelling the folder dialog or a
// volume without a label ends the command without a scan window.
void BrowseDialogAndScan(sdx::catalogue::MainHost& host);

// Command 201 "Ne&w Record" and the toolbar button "open": the user picks one MIDI
// file, its volume is checked, "Save new record?" is asked, and the file becomes one
// new record of the main window's record set (dattabData), which is then refreshed.
void AddOneFile(sdx::catalogue::MainHost& host);

} // namespace sdx::scan
