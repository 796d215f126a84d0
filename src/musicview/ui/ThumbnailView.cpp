/*
 * Paints the stored thumbnail grid as filled cells, scaled to the widget in whole pixels. setGrid
 * replaces the picture and asks for a repaint; paintEvent places each set cell through cellRect.
 */
#include "musicview/ui/ThumbnailView.h"

#include "musicview/ui/PianoRoll.h"

#include <QPainter>

namespace sdx::musicview {

ThumbnailView::ThumbnailView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picThumbnail"));
    setAccessibleName(QStringLiteral("Stored picture of the piano roll"));
    setMinimumSize(96 * 4, 34 * 4);
}

void ThumbnailView::setGrid(std::optional<music::ThumbnailGrid> grid)
{
    m_grid = std::move(grid);
    update();
}

QRect ThumbnailView::cellRect(int row, int column) const
{
    if (!m_grid)
        return {};
    const int rows = m_grid->keyRows + 2; // the gap row above the drums
    // 400 pixels over 96 columns give 4 each, with 16 left blank at the right; a tiny widget still
    // gets 1.
    const int w = std::max(1, width() / m_grid->columns);
    const int h = std::max(1, height() / rows);
    // With 32 key rows, key row 31 stays at 31 and drum row 32 moves to 33, past the gap.
    const int y = row < m_grid->keyRows ? row : row + 1;
    return { column * w, y * h, w, h };
}

void ThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
    if (!m_grid)
        return;
    for (int row = 0; row <= m_grid->keyRows; ++row) {
        const QColor colour = row == m_grid->keyRows ? PianoRoll::channelColor(9) : QColor(40, 90, 200);
        for (int column = 0; column < m_grid->columns; ++column) {
            if (m_grid->at(row, column))
                painter.fillRect(cellRect(row, column), colour);
        }
    }
}

} // namespace sdx::musicview
