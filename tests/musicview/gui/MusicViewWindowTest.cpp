#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "external/AudioOutput.h"
#include "external/PlayClock.h"
#include "midi/SmfBuilder.h"
#include "music/RollThumbnail.h"
#include "musicview/ui/PianoRoll.h"
#include "musicview/ui/ThumbnailView.h"
#include "musicview/ui/frmMusic.h"
#include "support/AccessibilityCheck.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include "shell/ui/MainToolbar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace sdx::test {
namespace {

using musicview::frmMusic;
using musicview::PianoRoll;

// The device clock as a test sets it: the file that plays and its tick, and the seeks
// asked for.
class FakeClock : public external::PlayClock
{
public:
    std::optional<external::PlayPosition> playPosition() const override { return position; }
    bool seekPlay(int tick) override
    {
        seeks.push_back(tick);
        if (position)
            position->tick = tick;
        return position.has_value();
    }
    std::optional<external::PlayPosition> position;
    std::vector<int> seeks;
};

QByteArray bytesOf(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// 480 ticks a quarter at 120 BPM: a quarter is 0.5 s. Channel 1 plays a drawbar organ
// C4 from 0.5 s to 1 s and E4 from 1 s to 2 s; channel 10 strikes a bass drum at 1.5 s.
Bytes organAndDrums()
{
    TrackBuilder t;
    t.tempo(0, 500000).raw(0, { 0xC0, 16 }).meta(0, 0x03, text("Organ <b>line</b>"));
    t.noteOn(480, 60, 100).noteOn(480, 60, 0);
    t.noteOn(0, 64, 100).noteOn(960, 64, 0);
    t.end(0);
    TrackBuilder drums; // to 3 s
    drums.raw(1440, { 0x99, 36, 120 }).raw(120, { 0x89, 36, 0 }).end(1320);
    return smf(1, 480, { t, drums });
}

// A piano melody of some length on channel 2, no drums.
Bytes pianoMelody(int quarters)
{
    TrackBuilder t;
    t.tempo(0, 500000).raw(0, { 0xC1, 0 });
    for (int i = 0; i < quarters; ++i)
        t.noteOn(0, static_cast<std::uint8_t>(70 + i % 5), 90, 1)
            .noteOn(480, static_cast<std::uint8_t>(70 + i % 5), 0, 1);
    t.end();
    return smf(0, 480, { t });
}

class MusicViewWindowTest : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        GuiMainWindowFixture::TearDown();
        external::resetAudioOutput();
    }

    QString writeFile(const QString& name, const Bytes& bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(bytes));
        return path;
    }
    void addRecord(const QString& title, const QString& longName)
    {
        catalogue.addRecord({ { QStringLiteral("Title"), title }, { QStringLiteral("LongName"), longName } });
    }
    qint64 keyOf(const QString& title)
    {
        const auto db = catalogue.open();
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("SELECT RecordKey FROM tabData WHERE Title = ?"));
        query.addBindValue(title);
        EXPECT_TRUE(query.exec() && query.next());
        return query.value(0).toLongLong();
    }

    // Edit > Music view by its shortcut, as the user opens it; waits until it shows
    // the current record.
    frmMusic& openView()
    {
        EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+M"))));
        auto* view = window().findChild<frmMusic*>(QStringLiteral("frmMusic"));
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        waitShown(*view);
        return *view;
    }
    void waitShown(frmMusic& view)
    {
        EXPECT_TRUE(waitUntil([&] { return view.readsUnderway() == 0 && !view.reading(); }, 10000));
    }
    // Keys go to the focused widget of the active window.
    void focus(frmMusic& view, QWidget* widget)
    {
        view.activateWindow();
        widget->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == widget; }, 20000));
    }
    void moveNext()
    {
        QToolButton* next = window().findChild<QToolButton*>(QStringLiteral("cmdMoveNext"));
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
    }
    QStringList column(const QTableWidget* table, int c)
    {
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, c)->text();
        return texts;
    }
    // The colour drawn at a point of a widget.
    static QColor pixel(QWidget* widget, QPointF at) { return widget->grab().toImage().pixelColor(at.toPoint()); }

    QTemporaryDir m_dir;
};

TEST_F(MusicViewWindowTest, FollowsTheCurrentRecord)
{
    addRecord(QStringLiteral("One"), writeFile(QStringLiteral("one.mid"), organAndDrums()));
    addRecord(QStringLiteral("Two"), writeFile(QStringLiteral("two.mid"), pianoMelody(8)));
    openMainWindow();
    frmMusic& view = openView();
    EXPECT_EQ(view.shown().recordKey, keyOf(QStringLiteral("One")));
    EXPECT_TRUE(view.shown().present);
    EXPECT_EQ(column(view.channelTable(), 0), QStringList({ QStringLiteral("1"), QStringLiteral("10") }));
    EXPECT_EQ(
        column(view.channelTable(), 1), QStringList({ QStringLiteral("Drawbar Organ"), QStringLiteral("Drums") }));
    EXPECT_EQ(column(view.channelTable(), 2), QStringList({ QStringLiteral("2"), QStringLiteral("1") }));
    EXPECT_EQ(column(view.channelTable(), 3),
        QStringList({ QStringLiteral("C4 \u2013 E4"), QStringLiteral("C2 \u2013 C2") }));
    EXPECT_TRUE(view.figuresLabel()->text().contains(QStringLiteral("Notes: 3")));
    EXPECT_TRUE(view.figuresLabel()->text().contains(QStringLiteral("Drums: yes")));
    // A name from the file is plain text, never markup.
    EXPECT_EQ(view.namesLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.namesLabel()->text(), QStringLiteral("Track: Organ <b>line</b>"));
    EXPECT_EQ(view.legend()->count(), 2);
    EXPECT_TRUE(view.stateLabel()->text().isEmpty());
    EXPECT_EQ(unnamedFocusableControls(&view), QStringList());

    moveNext();
    waitShown(view);
    EXPECT_EQ(view.shown().recordKey, keyOf(QStringLiteral("Two")));
    EXPECT_EQ(column(view.channelTable(), 1), QStringList({ QStringLiteral("Acoustic Grand Piano") }));
    EXPECT_TRUE(view.figuresLabel()->text().contains(QStringLiteral("Drums: no")));
    EXPECT_EQ(view.legend()->count(), 1);
    ASSERT_NE(view.roll()->rollLayout(), nullptr);
    EXPECT_EQ(view.roll()->rollLayout()->roll.notes.size(), 8u);
}

TEST_F(MusicViewWindowTest, ALateResultOfAnEarlierRecordIsDropped)
{
    // The first file is large, so its reading ends after the second's.
    addRecord(QStringLiteral("Long"), writeFile(QStringLiteral("long.mid"), pianoMelody(200000)));
    addRecord(QStringLiteral("Short"), writeFile(QStringLiteral("short.mid"), organAndDrums()));
    openMainWindow();
    EXPECT_TRUE(pressShortcut(QKeySequence(QStringLiteral("Ctrl+M"))));
    auto* view = window().findChild<frmMusic*>(QStringLiteral("frmMusic"));
    ASSERT_NE(view, nullptr);
    moveNext(); // at once, while the long file is read
    waitShown(*view);
    EXPECT_EQ(view->shown().recordKey, keyOf(QStringLiteral("Short")));
    EXPECT_EQ(view->legend()->count(), 2);
}

TEST_F(MusicViewWindowTest, AnAbsentFileShowsTheStoredDetailsAndThumbnail)
{
    const QString gone = m_dir.path() + QStringLiteral("/not mounted/song.mid");
    addRecord(QStringLiteral("Kept"), gone);
    addRecord(QStringLiteral("Nothing kept"), m_dir.path() + QStringLiteral("/not mounted/other.mid"));
    const Bytes file = organAndDrums();
    const std::vector<std::uint8_t> thumbnail = music::rollThumbnail(std::span<const std::uint8_t>(file));
    {
        const auto db = catalogue.open();
        music::MusicDetails details = music::collectMusicDetails(file);
        details.trackNames = { std::string(200, 'x') };
        catalogue::storeMusic(*db, keyOf(QStringLiteral("Kept")), details,
            QByteArray(reinterpret_cast<const char*>(thumbnail.data()), static_cast<qsizetype>(thumbnail.size())));
    }
    openMainWindow();
    frmMusic& view = openView();
    EXPECT_EQ(view.stateLabel()->text(), frmMusic::kAbsentText);
    EXPECT_FALSE(view.shown().present);
    EXPECT_TRUE(view.figuresLabel()->text().contains(QStringLiteral("Notes: 3")));
    EXPECT_EQ(
        column(view.channelTable(), 1), QStringList({ QStringLiteral("Drawbar Organ"), QStringLiteral("Drums") }));
    // A long name is cut for display.
    EXPECT_EQ(view.namesLabel()->text(), QStringLiteral("Track: ") + QString(64, u'x') + QChar(0x2026));
    EXPECT_FALSE(view.roll()->isVisible());
    musicview::ThumbnailView* picture = view.thumbnail();
    ASSERT_TRUE(picture->isVisible());
    ASSERT_TRUE(picture->grid());
    EXPECT_EQ(picture->grid()->cells, music::readThumbnail(thumbnail)->cells);
    // A drum cell at 1.5 s of 3 s is drawn; an empty cell is not.
    const music::ThumbnailGrid& grid = *picture->grid();
    const int drumColumn = grid.columns / 2;
    ASSERT_TRUE(grid.drumAt(drumColumn));
    const QColor background = pixel(picture, picture->cellRect(0, 0).center());
    EXPECT_NE(pixel(picture, picture->cellRect(grid.keyRows, drumColumn).center()), background);
    EXPECT_FALSE(grid.drumAt(0));

    moveNext();
    waitShown(view);
    EXPECT_EQ(view.stateLabel()->text(), frmMusic::kAbsentText + QLatin1Char(' ') + frmMusic::kNoMusicText);
    EXPECT_EQ(view.channelTable()->rowCount(), 0);
    EXPECT_FALSE(view.thumbnail()->isVisible());
}

TEST_F(MusicViewWindowTest, TheRollDrawsEachNoteWhereItSoundsAndTheLegendTogglesChannels)
{
    addRecord(QStringLiteral("One"), writeFile(QStringLiteral("one.mid"), organAndDrums()));
    openMainWindow();
    frmMusic& view = openView();
    PianoRoll* roll = view.roll();
    const musicview::RollLayout* layout = roll->rollLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->roll.notes.size(), 3u);
    // Key rows E4 (top) to C4, a gap, then the drum lane.
    EXPECT_EQ(layout->keyRows, 5);
    constexpr int h = PianoRoll::kRowHeight;
    const double pps = PianoRoll::kDefaultPixelsPerSecond;
    EXPECT_EQ(roll->noteRect(0), QRectF(0.5 * pps, 4 * h, 0.5 * pps, h)); // C4, 0.5 .. 1 s
    EXPECT_EQ(roll->noteRect(1), QRectF(1.0 * pps, 0, 1.0 * pps, h)); // E4, 1 .. 2 s
    EXPECT_EQ(roll->noteRect(2), QRectF(1.5 * pps, 6 * h, 0.125 * pps, h)); // the drum lane
    ASSERT_EQ(layout->roll.bars.size(), 2u); // 4/4: bars at 0 and 2 s
    const QColor background = roll->palette().color(QPalette::Window);
    const QPointF organ = roll->noteRect(1).center();
    EXPECT_NE(pixel(roll, organ), background);

    // Space on the legend's first channel hides its notes.
    QListWidget* legend = view.legend();
    focus(view, legend);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(legend->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(roll->channelShown(0));
    EXPECT_TRUE(roll->noteRect(1).isEmpty());
    EXPECT_EQ(pixel(roll, organ), background);
    EXPECT_FALSE(roll->noteRect(2).isEmpty()); // the drums stay
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(roll->channelShown(0));

    // + and - on the roll, and Ctrl+wheel, zoom in time.
    focus(view, roll);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(roll->pixelsPerSecond(), pps * PianoRoll::kZoomStep);
    EXPECT_EQ(roll->noteRect(1).left(), 1.0 * pps * PianoRoll::kZoomStep);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(roll->pixelsPerSecond(), pps / PianoRoll::kZoomStep);
    QWheelEvent wheel(QPointF(5, 5), roll->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(roll, &wheel);
    EXPECT_DOUBLE_EQ(roll->pixelsPerSecond(), pps);
    EXPECT_EQ(roll->width(), static_cast<int>(std::ceil(3.0 * pps)) + 2);
}

TEST_F(MusicViewWindowTest, TheCursorFollowsTheDeviceClockOfTheFileShown)
{
    const QString path = writeFile(QStringLiteral("one.mid"), organAndDrums());
    addRecord(QStringLiteral("One"), path);
    openMainWindow();
    frmMusic& view = openView();
    FakeClock clock;
    view.setPlayClock(&clock, [] { return false; });
    PianoRoll* roll = view.roll();
    EXPECT_FALSE(roll->cursorSeconds());

    clock.position = external::PlayPosition { path, 480 };
    ASSERT_TRUE(waitUntil([&] { return roll->cursorSeconds() == 0.5; }));
    clock.position->tick = 1200;
    ASSERT_TRUE(waitUntil([&] { return roll->cursorSeconds() == 1.25; }));
    const QColor background = roll->palette().color(QPalette::Window);
    EXPECT_NE(
        pixel(roll, QPointF(1.25 * PianoRoll::kDefaultPixelsPerSecond, 2 * PianoRoll::kRowHeight + 2)), background);
    // Another file plays: no cursor on this one.
    clock.position = external::PlayPosition { m_dir.path() + QStringLiteral("/other.mid"), 480 };
    ASSERT_TRUE(waitUntil([&] { return !roll->cursorSeconds(); }));
    clock.position.reset();
    clock.position = external::PlayPosition { path, 0 };
    ASSERT_TRUE(waitUntil([&] { return roll->cursorSeconds() == 0.0; }));
}

TEST_F(MusicViewWindowTest, AClickOnTheRollPlaysFromThere)
{
    const QString path = writeFile(QStringLiteral("one.mid"), organAndDrums());
    addRecord(QStringLiteral("One"), path);
    openMainWindow();
    frmMusic& view = openView();
    FakeClock clock;
    int starts = 0;
    view.setPlayClock(&clock, [&] {
        ++starts;
        clock.position = external::PlayPosition { path, 0 };
        return true;
    });
    PianoRoll* roll = view.roll();
    const int y = PianoRoll::kRowHeight;

    // Nothing plays: play mode starts, then the play moves to the clicked time.
    QTest::mouseClick(roll, Qt::LeftButton, {}, QPoint(static_cast<int>(1.5 * PianoRoll::kDefaultPixelsPerSecond), y));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(clock.seeks, std::vector<int>({ 1440 }));
    EXPECT_EQ(roll->cursorSeconds(), 1.5);

    // The file plays: the play moves, nothing starts again.
    QTest::mouseClick(roll, Qt::LeftButton, {}, QPoint(static_cast<int>(0.5 * PianoRoll::kDefaultPixelsPerSecond), y));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(clock.seeks, std::vector<int>({ 1440, 480 }));

    // Enter on the focused roll plays from the cursor.
    focus(view, roll);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(clock.seeks, std::vector<int>({ 1440, 480, 480 }));
    EXPECT_EQ(starts, 1);

    // Play mode that does not start: no seek.
    clock.position.reset();
    view.setPlayClock(&clock, [] { return false; });
    QTest::mouseClick(roll, Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_EQ(clock.seeks.size(), 3u);
}

// The real play mode and FluidSynth, writing to a WAV file: a click far into the file
// starts play mode on the current record and the cursor is there at once, long before
// the play would have reached it from the start.
TEST_F(MusicViewWindowTest, AClickStartsTheRealPlayModeFromThere)
{
    if (external::soundFontPath().isEmpty())
        GTEST_SKIP() << "no General MIDI soundfont";
    external::setAudioOutput({ { QStringLiteral("file") }, m_dir.path() + QStringLiteral("/out.wav") });
    const QString path = writeFile(QStringLiteral("long.mid"), pianoMelody(60)); // 30 s
    addRecord(QStringLiteral("Long"), path);
    openMainWindow();
    frmMusic& view = openView();
    PianoRoll* roll = view.roll();
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(roll, Qt::LeftButton, {}, QPoint(static_cast<int>(20 * PianoRoll::kDefaultPixelsPerSecond), 2));
    QAction* play = window().toolbarAction(QStringLiteral("TogglePlayMode"));
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // Past 20 s of music in less than 20 s: the play started at the click.
    ASSERT_TRUE(waitUntil([&] { return roll->cursorSeconds() && *roll->cursorSeconds() > 20.0; }, 18000));
    EXPECT_LT(sinceClick.elapsed(), 20000);
    // Raising the button ends play mode; the cursor goes.
    play->trigger();
    EXPECT_TRUE(waitUntil([&] { return !roll->cursorSeconds(); }));
}

} // namespace
} // namespace sdx::test
