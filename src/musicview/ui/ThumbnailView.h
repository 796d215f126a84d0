#pragma once

#include "music/RollThumbnail.h"

#include <QWidget>

#include <optional>

namespace sdx::musicview {

// The small picture of the roll the catalogue keeps, drawn to the widget's size: key
// rows above, the drum row below a gap.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget* parent = nullptr);

    void setGrid(std::optional<music::ThumbnailGrid> grid);
    const std::optional<music::ThumbnailGrid>& grid() const { return m_grid; }
    // Where a cell is drawn (row keyRows is the drum row).
    QRect cellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<music::ThumbnailGrid> m_grid;
};

} // namespace sdx::musicview
