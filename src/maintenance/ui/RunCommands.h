#pragma once

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::maintenance {

// Commands 409 "Update &Midi-Info" and 410 "Compare Files / Sonduvex32" (the main
// window checks find mode first): the update or compare window opens modeless over
// the main window and deletes itself when it closes.
void showUpdateWindow(catalogue::MainHost& host);
void showCompareWindow(catalogue::MainHost& host);

} // namespace sdx::maintenance
