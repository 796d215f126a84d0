#include "platform/ui/TitleRoom.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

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
    return metrics.horizontalAdvance(title) + kTitleBarItems * 2 * metrics.height();
}

void keepTitleUncut(QMessageBox& box)
{
    // The box sets its own fixed size from its layout whenever it is laid out, so the
    // room goes into the layout: a row of its own as wide as the title needs.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = neededWidth(box) - margins.left() - margins.right();
    if (width <= 0)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
        std::max(1, grid->columnCount()));
}

void keepTitleUncut(QWidget& dialog)
{
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), neededWidth(dialog)));
}

} // namespace sdx
