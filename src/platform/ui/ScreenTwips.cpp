/*
 * Converts points and sizes between pixels and twips by a screen's logical DPI, x and width with
 * the horizontal value, y and height with the vertical one. A null screen is resolved inside the
 * DPI lookups, so the conversions pass theirs on unchecked.
 */
#include "platform/ui/ScreenTwips.h"

#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace sdx {
namespace {
const QScreen* orPrimary(const QScreen* screen)
{
    return screen ? screen : QGuiApplication::primaryScreen();
}
} // namespace

double screenDpiX(const QScreen* screen)
{
    const QScreen* s = orPrimary(screen);
    // Without even a primary screen 96 DPI is assumed, at which one pixel is 1440 / 96 = 15 twips.
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double screenDpiY(const QScreen* screen)
{
    const QScreen* s = orPrimary(screen);
    return s ? s->logicalDotsPerInchY() : 96.0;
}

QPointF pointToTwips(const QPoint& pixels, const QScreen* screen)
{
    return { pixelsToTwips(pixels.x(), screenDpiX(screen)), pixelsToTwips(pixels.y(), screenDpiY(screen)) };
}

QPoint pointToPixels(const QPointF& twips, const QScreen* screen)
{
    return { twipsToPixels(twips.x(), screenDpiX(screen)), twipsToPixels(twips.y(), screenDpiY(screen)) };
}

QSizeF sizeToTwips(const QSize& pixels, const QScreen* screen)
{
    return { pixelsToTwips(pixels.width(), screenDpiX(screen)), pixelsToTwips(pixels.height(), screenDpiY(screen)) };
}

QSize sizeToPixels(const QSizeF& twips, const QScreen* screen)
{
    return { twipsToPixels(twips.width(), screenDpiX(screen)), twipsToPixels(twips.height(), screenDpiY(screen)) };
}

QScreen* screenOf(const QWidget* window)
{
    if (window && window->screen())
        return window->screen();
    // Still null while the application has no screen at all.
    return QGuiApplication::primaryScreen();
}

} // namespace sdx
