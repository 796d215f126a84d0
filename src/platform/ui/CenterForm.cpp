/*
 * Converts the window's size and the area to centre on into twips, has the position worked out
 * there, and moves the window to it in pixels. The same screen serves every conversion, so the
 * figures stay comparable.
 */
#include "platform/ui/CenterForm.h"

#include "platform/CentreArithmetic.h"
#include "platform/Toolkit.h"
#include "platform/ui/ScreenTwips.h"

#include <QScreen>
#include <QWidget>

namespace sdx {
namespace {

TwipsRect rectInTwips(const QRect& pixels, const QScreen* screen)
{
    const QPointF topLeft = pointToTwips(pixels.topLeft(), screen);
    const QSizeF size = sizeToTwips(pixels.size(), screen);
    return { topLeft.x(), topLeft.y(), size.width(), size.height() };
}

} // namespace

void p_CenterForm(QWidget* window, const QWidget* parent)
{
    Toolkit& tk = toolkit();
    tk.setMousePointer(MousePointer::Hourglass);
    // Without a window nothing moves, but the pointer still ends up as the default arrow.
    if (window) {
        QScreen* screen = screenOf(parent ? parent : window);
        // A top-level window's position and size include its frame, as the window
        // manager draws it.
        const QSizeF size = sizeToTwips(window->frameGeometry().size(), screen);
        // With neither parent nor screen the area is an empty rectangle.
        const TwipsRect area = parent ? rectInTwips(parent->frameGeometry(), screen)
                                      : rectInTwips(screen ? screen->geometry() : QRect(), screen);
        window->move(pointToPixels(centredWithin(area, size.width(), size.height()), screen));
    }
    tk.setMousePointer(MousePointer::Default);
}

} // namespace sdx
