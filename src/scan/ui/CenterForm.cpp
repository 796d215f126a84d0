/*
 * Centres a window, frame included, over its parent or the primary screen.
 */
#include "scan/ui/CenterForm.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace sdx::scan {

void p_CenterForm(QWidget& window, const QWidget* parent)
{
    QRect over;
    if (parent && parent->isVisible() && !parent->isMinimized())
        over = parent->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // With neither to go by, the window stays put.
    if (over.isNull())
        return;
    // A 400 by 300 frame starts 200 left of and 150 above the centre.
    const QSize size = window.frameGeometry().size();
    window.move(over.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace sdx::scan
