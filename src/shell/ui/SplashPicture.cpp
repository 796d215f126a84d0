/*
 * Paints the splash background from back to front: gradient, glow, stave, then notes. Sizes follow
 * from the area's width and height, apart from the pen widths and the step along the curve. The
 * notes take their height from the same staveY function as the lines, so they follow the sweep of
 * the stave.
 */
#include "shell/ui/SplashPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace sdx::shell {
namespace {

// One note head with its stem; rising notes turn their stems down, as engraved.
void drawNote(QPainter& p, QPointF head, double space, bool stemDown)
{
    p.save();
    p.translate(head);
    // Y grows downwards, so a negative angle lifts the right end of the head.
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), space * 0.62, space * 0.44);
    p.restore();
    const double stemX = stemDown ? head.x() - space * 0.56 : head.x() + space * 0.56;
    const double stemEnd = stemDown ? head.y() + space * 3.3 : head.y() - space * 3.3;
    p.drawLine(QPointF(stemX, head.y()), QPointF(stemX, stemEnd));
}

} // namespace

void paintSplashPicture(QPainter& p, const QRect& area)
{
    // Saved and restored so that the caller's pen, brush and render hints stay as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0.0, QColor(0x1b, 0x24, 0x4a));
    sky.setColorAt(0.55, QColor(0x3b, 0x2a, 0x5c));
    sky.setColorAt(1.0, QColor(0x7a, 0x3b, 0x4f));
    p.fillRect(area, sky);

    QRadialGradient glow(QPointF(area.width() * 0.78, area.height() * 0.22), area.width() * 0.45);
    glow.setColorAt(0.0, QColor(255, 214, 150, 90));
    glow.setColorAt(1.0, QColor(255, 214, 150, 0));
    p.fillRect(area, glow);

    // The stave: five lines sweeping gently across the lower half.
    const double space = area.height() / 36.0;
    const double baseY = area.height() * 0.62;
    QPen line(QColor(244, 239, 226, 110), 1.2);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    auto staveY = [&](double x, int lineIndex) {
        // The sine is 0 at x = 0 and 1 at half the width, where the lines rise by 1.5 spaces.
        const double sweep = std::sin(x / area.width() * 3.14159) * space * 1.5;
        return baseY + lineIndex * space - sweep;
    };
    for (int i = 0; i < 5; ++i) {
        QPainterPath path(QPointF(area.left(), staveY(area.left(), i)));
        for (int x = area.left(); x <= area.right(); x += 8)
            path.lineTo(x, staveY(x, i));
        p.drawPath(path);
    }

    // A short rising figure on the stave.
    p.setPen(QPen(QColor(244, 239, 226, 170), 1.4));
    p.setBrush(QColor(244, 239, 226, 170));
    const int steps[] = { 8, 6, 7, 5, 4, 2, 3, 1 }; // half-spaces below the top line
    for (int n = 0; n < 8; ++n) {
        const double x = area.left() + area.width() * (0.12 + n * 0.105);
        // Step 8 lies four spaces down, on the bottom line; step 4 is the middle line, and from
        // there upwards the stems turn down.
        const double y = staveY(x, 0) + steps[n] * space / 2.0;
        drawNote(p, QPointF(x, y), space, steps[n] <= 4);
    }
    p.restore();
}

} // namespace sdx::shell
