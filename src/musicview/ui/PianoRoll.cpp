/*
 * Draws a laid-out roll at a zoom of so many pixels per second and turns clicks and keys into play
 * requests. The widget is as large as the whole roll, so a scroll area can move it, and a change
 * of layout or zoom must go through updateSize. Painting works back from the exposed area to a
 * span of seconds and draws in layers: shading, bar lines, notes, cursor. The widget plays nothing
 * itself; it emits playRequested and is told the cursor's time.
 */
#include "musicview/ui/PianoRoll.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace sdx::musicview {
namespace {

// A widget is at most 16777215 pixels wide; a long file stops zooming in before that.
constexpr double kMaxWidth = 4000000;
constexpr double kMinPixelsPerSecond = 0.5;
constexpr double kMaxPixelsPerSecond = 2000;

} // namespace

PianoRoll::PianoRoll(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picRoll"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Piano roll"));
    setAccessibleDescription(
        QStringLiteral("Click to play from there (Enter: from what is in view); Ctrl+wheel or + and - zoom in time"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(p);
    updateSize();
}

void PianoRoll::setRoll(std::shared_ptr<const RollLayout> layout)
{
    m_layout = std::move(layout);
    // The cursor is a time in the old roll and means nothing in the new one.
    m_cursor.reset();
    updateSize();
    update();
}

void PianoRoll::setPixelsPerSecond(double pixels)
{
    double most = kMaxPixelsPerSecond;
    // A file of 10000 s may reach 4000000 / 10000 = 400 pixels per second; up to 2000 s the
    // general limit of 2000 holds.
    if (m_layout && m_layout->roll.length > 0)
        most = std::min(most, kMaxWidth / m_layout->roll.length);
    // std::clamp needs its upper bound no lower than its lower one, which a very long file would
    // break without the inner max.
    m_pixelsPerSecond = std::clamp(pixels, kMinPixelsPerSecond, std::max(most, kMinPixelsPerSecond));
    updateSize();
    update();
}

void PianoRoll::updateSize()
{
    const double seconds = m_layout ? m_layout->roll.length : 0;
    const int rows = m_layout ? m_layout->totalRows() : 0;
    // Rounded up with 2 pixels to spare, so that a line at the very end still has room; never
    // below 1 x 1, even with no layout.
    setFixedSize(std::max(1, static_cast<int>(std::ceil(xAt(seconds))) + 2), std::max(1, rows * kRowHeight));
}

void PianoRoll::setChannelShown(int channel, bool shown)
{
    if (channel < 0 || channel > 15)
        return;
    m_hidden.set(static_cast<std::size_t>(channel), !shown);
    update();
}

QRectF PianoRoll::noteRect(std::size_t index) const
{
    if (!m_layout || index >= m_layout->roll.notes.size())
        return {};
    const music::RollNote& n = m_layout->roll.notes[index];
    const int row = m_layout->rows[index];
    // Hidden channels come out empty here, so paintEvent skips them without a test of its own.
    if (row < 0 || !channelShown(n.channel))
        return {};
    // A very short note keeps one pixel of width, or it would vanish when zoomed out.
    const double width = std::max(1.0, xAt(n.end) - xAt(n.start));
    return { xAt(n.start), double(row * kRowHeight), width, double(kRowHeight) };
}

void PianoRoll::setCursorSeconds(std::optional<double> seconds)
{
    // The follow timer sets the same time again and again while play stands still; this spares the
    // repaint.
    if (seconds == m_cursor)
        return;
    m_cursor = seconds;
    update();
}

QColor PianoRoll::channelColor(int channel)
{
    // Sixteen hues far enough apart; the drums in a dark grey.
    if (channel == 9)
        return QColor(70, 70, 70);
    // Stepping by 7 in 16 visits each hue once and keeps neighbours apart: channels 0, 1 and 2 get
    // hues 0, 157 and 315.
    return QColor::fromHsv((channel * 7 % 16) * 360 / 16, 200, 210);
}

void PianoRoll::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    if (!m_layout)
        return;
    const RollLayout& l = *m_layout;
    // Rows of the black keys shaded, and the gap above the drum lane.
    for (int row = 0; row < l.keyRows; ++row) {
        // Row 0 is the highest key, the reverse of keyRow; key % 12 is 0 for a C, which the table
        // starts from.
        const int key = l.highestKey - row;
        static constexpr bool kBlack[12]
            = { false, true, false, true, false, false, true, false, true, false, true, false };
        if (kBlack[key % 12])
            painter.fillRect(QRect(area.left(), row * kRowHeight, area.width(), kRowHeight), QColor(236, 236, 236));
    }
    if (l.hasDrums())
        painter.fillRect(QRect(area.left(), l.drumLaneRow() * kRowHeight, area.width(),
                             static_cast<int>(l.drumKeys.size()) * kRowHeight),
            QColor(242, 238, 228));

    const double from = secondsAt(area.left());
    // QRect::right() is the last pixel inside, so one more gives the area's far edge.
    const double to = secondsAt(area.right() + 1);
    painter.setPen(QPen(QColor(180, 180, 200), 0));
    for (const music::BarLine& bar : l.roll.bars) {
        // The spare second on both sides keeps a line whose rounded pixel falls just inside the
        // area.
        if (bar.time < from - 1 || bar.time > to + 1)
            continue;
        const int x = static_cast<int>(std::lround(xAt(bar.time)));
        painter.drawLine(x, area.top(), x, area.bottom());
    }

    // The notes that reach into the area: those starting before its end and no longer
    // ago than the longest note.
    const auto& notes = l.roll.notes;
    // The search needs the notes sorted by start. With the area from 10 s and a longest note of 4
    // s it begins at 6 s, and so finds a note sounding from 6.5 to 10.2.
    auto first = std::lower_bound(notes.begin(), notes.end(), from - l.longestNote,
        [](const music::RollNote& n, double s) { return n.start < s; });
    painter.setPen(Qt::NoPen);
    for (auto it = first; it != notes.end() && it->start <= to; ++it) {
        const std::size_t i = static_cast<std::size_t>(it - notes.begin());
        const QRectF r = noteRect(i);
        // The search also lets in notes that ended before the area; they drop out here.
        if (r.isEmpty() || !r.intersects(area))
            continue;
        QColor c = channelColor(it->channel);
        c.setAlpha(110 + it->velocity); // louder notes stronger
        painter.fillRect(r, c);
    }

    if (m_cursor) {
        painter.setPen(QPen(QColor(220, 0, 0), 2));
        const int x = static_cast<int>(std::lround(xAt(*m_cursor)));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
}

void PianoRoll::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_layout) {
        // Clamped because the widget is a little wider than the roll: a click past the end asks
        // for the end.
        emit playRequested(std::clamp(secondsAt(event->position().x()), 0.0, m_layout->roll.length));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PianoRoll::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the sign counts, one zoom step an event; a purely sideways turn gives 0 and changes
        // nothing.
        const int steps = event->angleDelta().y();
        if (steps > 0)
            zoomIn();
        else if (steps < 0)
            zoomOut();
        event->accept();
        return;
    }
    // The base class ignores the event, which lets the scroll area around the roll scroll.
    QWidget::wheelEvent(event);
}

void PianoRoll::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // Many keyboards have + on the = key, so zooming in works without Shift.
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // From the keyboard: from the cursor, else from the left edge of what is in view.
        if (m_layout)
            emit playRequested(m_cursor.value_or(secondsAt(visibleRegion().boundingRect().left())));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace sdx::musicview
