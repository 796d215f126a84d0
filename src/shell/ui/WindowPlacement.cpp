#include "shell/ui/WindowPlacement.h"

#include "platform/Settings.h"
#include "platform/Toolkit.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/CenterForm.h"
#include "shell/WindowPosition.h"

#include <QScreen>
#include <QWidget>

namespace sdx::shell {
namespace {

TwipsRect rectInTwips(const QRect& pixels, const QScreen* screen)
{
    const QPointF topLeft = pointToTwips(pixels.topLeft(), screen);
    const QSizeF size = sizeToTwips(pixels.size(), screen);
    return { topLeft.x(), topLeft.y(), size.width(), size.height() };
}

} // namespace

void p_CenterForm(QWidget* window, QWidget* parent)
{
    Toolkit& tk = toolkit();
    tk.setMousePointer(MousePointer::Hourglass);
    if (window) {
        QScreen* screen = screenOf(parent ? parent : window);
        // A top-level window's position and size include its frame, as the window
        // manager draws it.
        const QSizeF size = sizeToTwips(window->frameGeometry().size(), screen);
        const TwipsRect area = parent ? rectInTwips(parent->frameGeometry(), screen)
                                      : rectInTwips(screen ? screen->geometry() : QRect(), screen);
        window->move(pointToPixels(centredWithin(area, size.width(), size.height()), screen));
    }
    tk.setMousePointer(MousePointer::Default);
}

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
    if (window.isMinimized())
        return;
    const QPointF twips = pointToTwips(window.pos(), screenOf(&window));
    writeWindowPosition(settings(), twips.x(), twips.y());
}

} // namespace sdx::shell
