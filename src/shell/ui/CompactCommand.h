#pragma once

#include "catalogue/Compaction.h"

namespace sdx::shell {

class frmtabData;

// Command 405 in the main window: CompactSonduvex over the window's record sources,
// with its status texts in the status bar. Each text is painted at once, since the
// run holds the event loop until it ends.
void runCompaction(frmtabData& window, const catalogue::CompactionProbe& probe = {});

} // namespace sdx::shell
