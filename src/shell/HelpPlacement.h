#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sdx::shell {

// Where the help window goes so that it does not hide the window it explains: beside
// the main window on its right where the screen has room, else on its left, else at
// the side with more room, kept on the screen (covering part of the main window
// rather than leaving the screen). All in screen pixels, frames included.
QPoint helpWindowPosition(const QRect& mainFrame, const QSize& helpFrame, const QRect& availableScreen);

} // namespace sdx::shell
