#pragma once

#include <QString>

class QFont;
class QWidget;

namespace sdx {

// The width a top-level window needs so that a window manager's title bar shows its
// whole title: the title in a bold version of the font (title bars mostly use one)
// and room for the window's icon and three buttons beside it.
int titleBarWidth(const QString& title, const QFont& font);

// A message box or dialog is as wide as its texts and buttons need; with a short text
// its title bar would cut a long title ("Sonduvex32 compact database" over "Compacting
// done"). Gives the window's layout a row as wide as titleBarWidth, at most as wide as
// the screen. The box lays itself out again (and sets its own size) whenever anything
// changes, so the room lives in the layout, not in a size set once.
void keepTitleUncut(QWidget& window);

} // namespace sdx
