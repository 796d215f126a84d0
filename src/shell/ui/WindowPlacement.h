#pragma once

#include "platform/ui/CenterForm.h"

class QWidget;

namespace sdx::shell {

// The shared centring helper, also reachable from the shell's own namespace.
using sdx::p_CenterForm;

// Gives the main window the stored size ("Width"/"Height", never below its minimum;
// none stored: it keeps its size), puts it where settings "XPos"/"YPos" say or centres
// it on the screen when no usable position is stored, and maximises it when it was
// maximised at the end of the last run.
void placeFromSettings(QWidget& window);

// Stores the window's left and top edge in "XPos"/"YPos" and its size; a maximised
// window stores the place and size it returns to, and that it was maximised. Nothing
// is stored while the window is minimized.
void saveWindowPosition(const QWidget& window);

} // namespace sdx::shell
