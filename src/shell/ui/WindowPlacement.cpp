/*
 * Carries a window's size, position and maximised state from one run to the next through the
 * settings, which hold twips; each way converts with the screen the window is on.
 */
#include "shell/ui/WindowPlacement.h"

#include "platform/Settings.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/WindowPosition.h"

#include <QWidget>

namespace sdx::shell {

void placeFromSettings(QWidget& window)
{
    // The size comes before the position, since centring depends on the final size.
    const WindowSize size = readWindowSize(settings());
    if (size.size)
        window.resize(sizeToPixels(*size.size, screenOf(&window)).expandedTo(window.minimumSize()));
    const auto stored = readWindowPosition(settings());
    if (!stored)
        p_CenterForm(&window);
    else
        window.move(pointToPixels(*stored, screenOf(&window)));
    // Maximising comes last, so that the size and position set above are what the window returns
    // to.
    if (size.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void saveWindowPosition(const QWidget& window)
{
    if (window.isMinimized())
        return;
    // move() takes the frame's corner, so the frame's offset is added: with pos (100,100) and
    // geometry at (108,131), a normal corner of (208,231) is stored as (200,200).
    const bool maximized = window.isMaximized();
    // The normal geometry is the frame-less place the window returns to.
    const QRect normal = maximized && window.normalGeometry().isValid()
        ? window.normalGeometry().translated(window.pos() - window.geometry().topLeft())
        : QRect(window.pos(), window.size());
    const QPointF twips = pointToTwips(normal.topLeft(), screenOf(&window));
    writeWindowPosition(settings(), twips.x(), twips.y());
    const QSizeF extent = sizeToTwips(normal.size(), screenOf(&window));
    writeWindowSize(settings(), extent.width(), extent.height(), maximized);
}

} // namespace sdx::shell
