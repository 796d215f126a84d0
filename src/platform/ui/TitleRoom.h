#pragma once

#include <QString>

class QFont;
class QMessageBox;
class QWidget;

namespace sdx {

// The width a top-level window needs so that a window manager's title bar shows its
// whole title: the title in a bold version of the font (title bars mostly use one)
// and room for the window's icon and three buttons beside it.
int titleBarWidth(const QString& title, const QFont& font);

// A message box is as wide as its text and buttons need; with a short text its title
// bar would cut a long title ("Sonduvex32 compact database" over "Compacting done").
// Widens the box to titleBarWidth, at most to the width of its screen.
void keepTitleUncut(QMessageBox& box);

// The same for a dialog of our own: its minimum width.
void keepTitleUncut(QWidget& dialog);

} // namespace sdx
