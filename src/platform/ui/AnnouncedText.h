#pragma once

#include <QString>

class QLabel;

namespace sdx {

// A label whose accessible name says what it shows ("Files found") would hide its
// text from screen readers, which read the name instead of the text. The text goes
// into the accessible description too, so that both reach them, and each change is
// announced.
void setAnnouncedText(QLabel* label, const QString& text);

} // namespace sdx
