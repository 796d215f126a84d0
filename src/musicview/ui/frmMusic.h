#pragma once

#include "musicview/RecordMusic.h"

#include <QThreadPool>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace sdx::catalogue {
class MainHost;
}
namespace sdx::external {
class PlayClock;
}

namespace sdx::musicview {

class PianoRoll;
class ThumbnailView;

// The Music view: a window of its own beside the main window that follows its current
// record, so that the record page and the list view stay as they are. It shows the
// file's figures, a table of its channels, its track and instrument names and its
// piano roll, read on a worker thread; for a file that is absent, what the catalogue
// keeps. While play mode plays the file shown, a cursor follows the play; a click on
// the roll plays from there.
class frmMusic : public QWidget
{
    Q_OBJECT
public:
    // Starts play mode on the main window's current record; false when it did not.
    using StartPlay = std::function<bool()>;

    static const QString kTitle;
    static const QString kAbsentText;
    static const QString kNoMusicText;
    static const QString kReadingText;
    // How often the cursor asks the device where the play is.
    static constexpr int kFollowIntervalMs = 40;

    frmMusic(catalogue::MainHost& host, QWidget* parent);
    ~frmMusic() override;

    // The device clock the cursor follows and a click moves, and how a click starts
    // play mode when the file does not play.
    void setPlayClock(external::PlayClock* clock, StartPlay startPlay);

    // Shows the main window's current record (again).
    void showCurrentRecord();
    // Opens the window (or brings it up) on the current record.
    void showAndRaise();

    const RecordMusic& shown() const { return m_shown; }
    // A worker still reads a file for the view.
    bool reading() const { return m_reading; }
    // Reads started and not yet taken back (a late one is taken back and dropped).
    int readsUnderway() const { return m_underway; }

    PianoRoll* roll() const { return m_roll; }
    ThumbnailView* thumbnail() const { return m_thumbnail; }
    QLabel* stateLabel() const { return m_state; }
    QLabel* figuresLabel() const { return m_figures; }
    QLabel* namesLabel() const { return m_names; }
    QTableWidget* channelTable() const { return m_channels; }
    QListWidget* legend() const { return m_legend; }

signals:
    // The record's music is on screen (its roll read, or what the catalogue keeps).
    void musicShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void display(RecordMusic music);
    void clearView(const QString& state);
    void followPlay();
    void playFrom(double seconds);
    bool playsShownFile() const;

    catalogue::MainHost& m_host;
    external::PlayClock* m_clock = nullptr;
    StartPlay m_startPlay;
    RecordMusic m_shown;
    quint64 m_serial = 0; // of the latest request; older results are dropped
    bool m_reading = false;
    int m_underway = 0;

    QLabel* m_file = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_figures = nullptr;
    QLabel* m_names = nullptr;
    QTableWidget* m_channels = nullptr;
    QListWidget* m_legend = nullptr;
    QScrollArea* m_scroll = nullptr;
    PianoRoll* m_roll = nullptr;
    ThumbnailView* m_thumbnail = nullptr;
    QTimer* m_follow = nullptr;
    QThreadPool m_pool; // last member but the widgets: waited for before the view goes
};

} // namespace sdx::musicview
