#pragma once

class QWidget;

namespace sdx::scan {

// p_CenterForm for the scan window: centred over the parent window when it is shown
// and not minimised, else on the screen. The scan library does not link the shell,
// which has its own window placement for the main window; the rule is the same.
void p_CenterForm(QWidget& window, const QWidget* parent);

} // namespace sdx::scan
