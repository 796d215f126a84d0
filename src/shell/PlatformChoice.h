#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace sdx::shell {

// The window system back end the program asks Qt for before it starts. Qt's Wayland
// back end cannot place top-level windows, so the stored window position and the
// centring at start-up would do nothing there: on a Wayland desktop that also offers
// XWayland (DISPLAY set) the program runs on X11 ("xcb"). A back end the user chose
// (QT_QPA_PLATFORM set, even empty) is never overridden. Empty: leave Qt's own choice.
QByteArray preferredQtPlatform(const QProcessEnvironment& environment);

} // namespace sdx::shell
