#pragma once

#include "platform/Toolkit.h"

class QWidget;

namespace sdx {

// The toolkit's choice dialog "dlgChoice": the prompt ("lblChoicePrompt"), one command
// link button per choice ("cmdChoice_0", ...) with its caption and its line of
// meaning, and Cancel ("cmdChoiceCancel"). The first choice is the default button;
// Escape and the close box cancel. Returns the index of the choice taken, -1 when
// cancelled.
int showChoiceDialog(QWidget* parent, const ChoiceRequest& request);

} // namespace sdx
