/*
 * Paints the icon in code, with coordinates as fractions of the width and height so that it scales
 * to any size and stretches with a size that is not square.
 */
#include "shell/ui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace sdx::shell {

QPixmap programIcon(const QSize& size)
{
    // A width or height of zero or less falls back to 32 by 32, since a painter cannot draw on an
    // empty pixmap.
    QPixmap pixmap(size.isEmpty() ? QSize(32, 32) : size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(pixmap.rect());
    const qreal w = area.width();
    const qreal h = area.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x2a, 0x44));
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), w * 0.18, h * 0.18);

    // An eighth note: head, stem and flag.
    painter.setBrush(QColor(0xf4, 0xef, 0xe2));
    painter.drawEllipse(QRectF(w * 0.26, h * 0.60, w * 0.28, h * 0.20));
    painter.drawRect(QRectF(w * 0.50, h * 0.20, w * 0.06, h * 0.50));
    QPainterPath flag;
    // The flag starts at the stem's right edge, 0.50 + 0.06 = 0.56 of the width.
    flag.moveTo(w * 0.56, h * 0.20);
    flag.cubicTo(w * 0.70, h * 0.30, w * 0.80, h * 0.38, w * 0.70, h * 0.55);
    flag.cubicTo(w * 0.72, h * 0.42, w * 0.64, h * 0.36, w * 0.56, h * 0.34);
    flag.closeSubpath();
    painter.drawPath(flag);
    return pixmap;
}

} // namespace sdx::shell
