#pragma once

class QWidget;

namespace sdx {

// A text box claims its editing keys (Ctrl+C copy, Ctrl+Z undo, Shift+Del cut, ...)
// before the window's shortcuts see them, so the menu items on those keys would never
// run while the box has the focus. Installed on an input, this hands such a key to the
// window's shortcuts whenever an available menu item of that window owns it, as menu
// accelerators take precedence over the controls; while that item is unavailable the
// key stays the box's own.
void giveMenuShortcutsPriority(QWidget* input);

} // namespace sdx
