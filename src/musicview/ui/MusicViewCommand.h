#pragma once

#include "musicview/ui/frmMusic.h"

namespace sdx::musicview {

// Edit > Music view: opens the window (one per main window, kept until the main window
// goes) or brings it up, on the current record.
frmMusic& showMusicView(
    catalogue::MainHost& host, QWidget* mainWindow, external::PlayClock* clock, frmMusic::StartPlay startPlay);

} // namespace sdx::musicview
