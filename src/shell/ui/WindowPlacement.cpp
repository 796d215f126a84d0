/*
 * Carries the window position between settings and screen, stored in twips and converted to pixels
 * with the window's own screen.
 */
#include "shell/ui/WindowPlacement.h"

#include "platform/Settings.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/WindowPosition.h"

#include <QWidget>

namespace sdx::shell {

void placeFromSettings(QWidget& window)
{
    const auto stored = readWindowPosition(settings());
    if (!stored) {
        p_CenterForm(&window);
        return;
    }
    window.move(pointToPixels(*stored, screenOf(&window)));
}

void saveWindowPosition(const QWidget& window)
{
    // The position of a minimized window is no place to restore it to, so the earlier value stays.
    if (window.isMinimized())
        return;
    const QPointF twips = pointToTwips(window.pos(), screenOf(&window));
    writeWindowPosition(settings(), twips.x(), twips.y());
}

} // namespace sdx::shell
