#pragma once

namespace sdx::shell {

class frmtabData;

// File menu 105 "&Open catalogue…": another catalogue for the window, chosen in the
// open-database dialog of the start ("Sonduvex Open database"), preset with the
// catalogue shown. A record being edited is settled first: "Data changed, save?"
// (Yes saves, No drops the changes, Cancel keeps everything as it is). A file that is
// not a catalogue or cannot be opened is reported and the window stays on the
// catalogue it had; otherwise the choice is written to DatabaseName and the window's
// record sources are opened on it (p_RefreshData, which ends find mode), as at the
// start. Nothing while busy.
void OpenCatalogue(frmtabData& window);

} // namespace sdx::shell
