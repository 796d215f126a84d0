#pragma once

namespace sdx::shell {

// Who asked the main window to close.
namespace closeReason {
inline constexpr int User = 0; // close box, window menu, Alt+F4
inline constexpr int Program = 1; // the exit commands
inline constexpr int SessionEnd = 2; // the desktop session is ending
inline constexpr int TaskManager = 3; // the system asked the process to end (SIGTERM)
} // namespace closeReason

inline const char* const kExitQuestion = "Exit Sonduvex32?";
inline const char* const kExitQuestionTitle = "Sonduvex32 by Tolvengar";
inline const char* const kBusyRefusal
    = "Please terminate first your scan, update or compare process, then exit Sonduvex32!";

// The close request of the main window: true when the window may go. With the skip
// flag set it passes at once; the user and the program's exit commands ask first and
// are refused while a scan, update or compare window is open; the session end and a
// termination request pass without asking.
bool fCloseRequestGranted(int reason, bool skipConfirmation);

} // namespace sdx::shell
