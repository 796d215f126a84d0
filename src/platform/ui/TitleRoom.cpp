/*
 * Widens a window through its layout: the title's width, capped at the screen's available width,
 * becomes a spacer of no height that the layout must make room for.
 */
#include "platform/ui/TitleRoom.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace sdx {
namespace {

// A title bar button or the window's icon, square beside a line of the title's text.
constexpr int kTitleBarItems = 4;

int screenWidthOf(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1024;
}

int neededWidth(const QWidget& window)
{
    return std::min(titleBarWidth(window.windowTitle(), window.font()), screenWidthOf(window));
}

} // namespace

int titleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // With a line height of 20 pixels, the four items add 4 * 2 * 20 = 160 to the title's own
    // width.
    return metrics.horizontalAdvance(title) + kTitleBarItems * 2 * metrics.height();
}

void keepTitleUncut(QWidget& window)
{
    QLayout* layout = window.layout();
    if (!layout)
        return;
    const QMargins margins = layout->contentsMargins();
    // The layout adds its margins around the spacer, so they are taken off here.
    const int width = neededWidth(window) - margins.left() - margins.right();
    if (width <= 0)
        return;
    auto* room = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A grid gets a new last row spanning its columns, so no single column has to hold the whole
    // width.
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(room, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    else
        layout->addItem(room);
}

} // namespace sdx
