#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>

class QScreen;
class QWidget;

namespace sdx {

// Twips on a real screen, through its logical DPI (horizontal and vertical apart).
// A null screen means the primary screen.
double screenDpiX(const QScreen* screen = nullptr);
double screenDpiY(const QScreen* screen = nullptr);

QPointF pointToTwips(const QPoint& pixels, const QScreen* screen = nullptr);
QPoint pointToPixels(const QPointF& twips, const QScreen* screen = nullptr);
QSizeF sizeToTwips(const QSize& pixels, const QScreen* screen = nullptr);
QSize sizeToPixels(const QSizeF& twips, const QScreen* screen = nullptr);

// The screen a window is on (the primary screen before it has one).
QScreen* screenOf(const QWidget* window);

} // namespace sdx
