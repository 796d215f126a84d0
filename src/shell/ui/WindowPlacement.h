#pragma once

#include "platform/ui/CenterForm.h"

class QWidget;

namespace sdx::shell {

// The shared centring helper, also reachable from the shell's own namespace.
using sdx::p_CenterForm;

// Puts the main window where settings "XPos"/"YPos" say, keeping its size, or centres
// it on the screen when no usable position is stored.
void placeFromSettings(QWidget& window);

// Stores the window's left and top edge in "XPos"/"YPos"; nothing is stored while the
// window is minimized.
void saveWindowPosition(const QWidget& window);

} // namespace sdx::shell
