#pragma once

class QWidget;

namespace sdx {

// Centres a window over its parent, or on its screen without one, by the integer
// rules of platform/CentreArithmetic.h, computed in twips. Shows the hourglass while
// it works and leaves the default arrow behind, whatever pointer was shown before.
// Every secondary window calls it while it loads (the main window as parent).
void p_CenterForm(QWidget* window, const QWidget* parent = nullptr);

} // namespace sdx
