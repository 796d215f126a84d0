/*
 * Shows a text in a label and mirrors it, trimmed, for accessibility.
 */
#include "platform/ui/AnnouncedText.h"

#include <QLabel>

namespace sdx {

void setAnnouncedText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleDescription(text.trimmed());
}

} // namespace sdx
