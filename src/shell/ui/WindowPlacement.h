#pragma once

class QWidget;

namespace sdx::shell {

// Centres a window over its parent, or on its screen without one, by the integer
// rules of CenterForm.h, computed in twips. Shows the hourglass while it works and
// leaves the default arrow behind, whatever pointer was shown before.
void p_CenterForm(QWidget* window, QWidget* parent = nullptr);

// Puts the main window where settings "XPos"/"YPos" say, keeping its size, or centres
// it on the screen when no usable position is stored.
void placeFromSettings(QWidget& window);

// Stores the window's left and top edge in "XPos"/"YPos"; nothing is stored while the
// window is minimized.
void saveWindowPosition(const QWidget& window);

} // namespace sdx::shell
