#pragma once

#include "musicview/RollLayout.h"

#include <QWidget>

#include <bitset>
#include <memory>
#include <optional>

namespace sdx::musicview {

// The piano roll of one file: its notes as bars on a key x time grid coloured by
// channel, the drums in a lane of their own below, the bar lines, and the playback
// cursor. Time zooms (Ctrl+wheel, + and - keys); a click asks to play from there.
class PianoRoll : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 5;
    static constexpr double kDefaultPixelsPerSecond = 40;
    static constexpr double kZoomStep = 1.25;

    explicit PianoRoll(QWidget* parent = nullptr);

    void setRoll(std::shared_ptr<const RollLayout> layout);
    const RollLayout* rollLayout() const { return m_layout.get(); }

    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    void setPixelsPerSecond(double pixels);
    void zoomIn() { setPixelsPerSecond(m_pixelsPerSecond * kZoomStep); }
    void zoomOut() { setPixelsPerSecond(m_pixelsPerSecond / kZoomStep); }

    // Channels 0 to 15.
    void setChannelShown(int channel, bool shown);
    bool channelShown(int channel) const { return !m_hidden.test(static_cast<std::size_t>(channel)); }

    // Where a note of the layout is drawn; empty for one not drawn (no layout, hidden).
    QRectF noteRect(std::size_t index) const;
    double xAt(double seconds) const { return seconds * m_pixelsPerSecond; }
    double secondsAt(double x) const { return x / m_pixelsPerSecond; }

    void setCursorSeconds(std::optional<double> seconds);
    std::optional<double> cursorSeconds() const { return m_cursor; }

    static QColor channelColor(int channel);

signals:
    // The user clicked at this time of the file.
    void playRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateSize();

    std::shared_ptr<const RollLayout> m_layout;
    double m_pixelsPerSecond = kDefaultPixelsPerSecond;
    std::bitset<16> m_hidden;
    std::optional<double> m_cursor;
};

} // namespace sdx::musicview
