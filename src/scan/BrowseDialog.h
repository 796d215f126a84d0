#pragma once

#include <functional>

namespace sdx::scan {

// Starting a scan: the folder dialog (folders only, no title, no preset folder) sets
// gsSearchPath; CheckVolume must accept its volume, else gsSearchPath is emptied
// again. Then showScanWindow opens the scan window. Cancelling the dialog does nothing.
void BrowseDialog(const std::function<void()>& showScanWindow);

} // namespace sdx::scan
