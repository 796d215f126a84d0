/*
 * Play mode and the configuration window are driven here through the real main window, with mouse
 * clicks on its toolbar and menus. A test puts its records in the catalogue first, then opens the
 * window, and queues the answer to a message box before the click that brings the box up. The
 * result is read from the play button, bMode(), the window title, the enabled commands and the
 * boxes the scripted toolkit has kept. Sound goes to a WAV file in a temporary folder. Where a
 * piece has to end by itself, the test waits with a time limit.
 */
#include "external/AudioOutput.h"
#include "external/PlayMode.h"

#include "external/MidiFixtures.h"
#include "platform/Settings.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace sdx::test {
namespace {

// Play mode and the configuration window reached from the real main window.
class PlayModeWindowTest : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        // If the folder could not be made its path is empty, and the WAV file would land at the
        // root of the file system.
        ASSERT_TRUE(m_dir.isValid());
        m_wav = m_dir.path() + QStringLiteral("/out.wav");
        external::setAudioOutput({ { QStringLiteral("file") }, m_wav });
    }
    // The reverse of SetUp: the base fixture is taken down while the file output still applies.
    // The output setting is not a member and outlives the test, so it has to be put back for the
    // next one.
    void TearDown() override
    {
        GuiMainWindowFixture::TearDown();
        external::resetAudioOutput();
    }

    // Gives the path of the written file, ready to be a record's LongName. A quarter lasts half a
    // second: 3 quarters play for 1.5 s, 60 for 30 s.
    QString midiFile(const QString& name, int quarters)
    {
        return writeBytes(m_dir.path() + QLatin1Char('/') + name, organNotes(quarters));
    }
    QAction* playButton() { return window().toolbarAction(QStringLiteral("TogglePlayMode")); }
    // The user presses "TogglePlayMode" with the mouse.
    void clickPlayButton()
    {
        QToolButton* button = window().toolbar().button(QStringLiteral("TogglePlayMode"));
        // A failed ASSERT leaves only this helper, and the calling test goes on. Checking that the
        // button is enabled matters because Qt drops a click on a disabled button without a word.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A sample of the commands that play mode locks: two menu items, two whole menus and three
    // toolbar buttons. EXPECT rather than ASSERT, so that one wrong command does not hide the
    // others.
    void expectCommandsEnabled(bool enabled)
    {
        shell::frmtabData& w = window();
        EXPECT_EQ(w.menuItem(201)->isEnabled(), enabled);
        EXPECT_EQ(w.menuItem(202)->isEnabled(), enabled);
        EXPECT_EQ(w.menus().menuEnabled(100), enabled);
        EXPECT_EQ(w.menus().menuEnabled(400), enabled);
        for (const char* key : { "open", "scan", "sequenzer" })
            EXPECT_EQ(w.toolbarAction(QString::fromLatin1(key))->isEnabled(), enabled) << key;
    }
    // The name of the modal window the action opens; it is closed again.
    QString modalOpenedBy(const std::function<void()>& action)
    {
        QString name;
        // Set before the action runs, because the action does not return while its modal window is
        // open: the timer fires in that window's event loop, and closing the window lets the
        // action go on. The name stays empty if no modal window is found.
        QTimer::singleShot(0, [&name] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                name = modal->objectName();
                modal->close();
            }
        });
        action();
        return name;
    }

    // Holds the MIDI files and the WAV output. It is deleted with its contents when the test
    // object goes, which is after TearDown.
    QTemporaryDir m_dir;
    QString m_wav;
};

TEST_F(PlayModeWindowTest, APlayedFileEndsPlayModeByItselfAndKeepsItsTitleMeanwhile)
{
    // Two records, so that the move to the next one during play has somewhere to go. Music and
    // status check take up to 1.5 s + 6 s = 7.5 s, which leaves 2.5 s of the 10 s limit below.
    catalogue.addRecord({ { QStringLiteral("LongName"), midiFile(QStringLiteral("first song.mid"), 3) },
        { QStringLiteral("Title"), QStringLiteral("First") } });
    catalogue.addRecord({ { QStringLiteral("LongName"), midiFile(QStringLiteral("second.mid"), 3) },
        { QStringLiteral("Title"), QStringLiteral("Second") } });
    shell::frmtabData& w = openMainWindow();
    clickPlayButton();
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(playButton()->isChecked());
    EXPECT_TRUE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32, playing First"));
    expectCommandsEnabled(false);

    QToolButton* next = w.findChild<QToolButton*>(QStringLiteral("cmdMoveNext"));
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    // The current record may change during play, but the title goes on naming the piece that was
    // started.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32, playing First"));

    // 1.5 s of music, then the status event within its 6000 ms.
    ASSERT_TRUE(waitUntil([&] { return !playButton()->isChecked(); }, 10000));
    EXPECT_FALSE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    expectCommandsEnabled(true);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(PlayModeWindowTest, ADeletedFileShowsFileNotFoundAndLeavesEverythingEnabled)
{
    // The path is catalogued but no file is ever written there.
    catalogue.addRecord({ { QStringLiteral("LongName"), m_dir.path() + QStringLiteral("/deleted.mid") },
        { QStringLiteral("Title"), QStringLiteral("Gone") } });
    shell::frmtabData& w = openMainWindow();
    toolkit.answerBox(answer::Ok);
    clickPlayButton();
    // Counted straight after the click, without waiting: the refusal comes while the click is
    // still being handled. ASSERT, since the box is indexed next.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, external::kMciFileNotFound);
    EXPECT_EQ(toolkit.boxes()[0].title, external::kMciErrorTitle);
    EXPECT_FALSE(playButton()->isChecked());
    EXPECT_FALSE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    expectCommandsEnabled(true);
}

// FluidSynth's refusals, each with its reason on a second line, and play mode over at
// once, as for a file that is no MIDI file.
TEST_F(PlayModeWindowTest, AFileOrOutputFluidSynthRefusesIsReportedWithTheReasonAndEndsPlayMode)
{
    // The folder "gone" is never made, so the file cannot be created in it.
    const QString unwritable = m_dir.path() + QStringLiteral("/gone/out.wav");
    // Each row has one fault only: a damaged track with a good output, then good notes with an
    // output that cannot be opened. The reported reason can then come from one place alone.
    const struct
    {
        const char* name;
        QByteArray contents;
        external::AudioOutput output;
        QString reason;
    } cases[] = {
        { "track cut off", cutOffTrack(3), { { QStringLiteral("file") }, m_wav },
            QStringLiteral("FluidSynth cannot read this MIDI file: Unexpected end of file") },
        { "no output", organNotes(3), { { QStringLiteral("file") }, unwritable },
            QStringLiteral("No audio output could be opened (file: Failed to open audio file '%1' for writing)")
                .arg(unwritable) },
    };
    // Numbers the files 1.mid and 2.mid. The records are added in the order of the cases, which
    // the second loop relies on when it steps through both together.
    int row = 0;
    for (const auto& c : cases) {
        catalogue.addRecord({ { QStringLiteral("LongName"),
                                  writeBytes(m_dir.path() + QStringLiteral("/%1.mid").arg(++row), c.contents) },
            { QStringLiteral("Title"), QString::fromLatin1(c.name) } });
    }
    shell::frmtabData& w = openMainWindow();
    QToolButton* next = w.findChild<QToolButton*>(QStringLiteral("cmdMoveNext"));
    ASSERT_NE(next, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.clear();
        // Changed while the window is already open, so the output has to be taken up when play
        // starts and not when the window is built.
        external::setAudioOutput(c.output);
        toolkit.answerBox(answer::Ok);
        clickPlayButton();
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_EQ(toolkit.boxes()[0].text, external::kMciErrorText + QLatin1Char('\n') + c.reason);
        EXPECT_EQ(toolkit.boxes()[0].title, external::kMciErrorTitle);
        EXPECT_FALSE(playButton()->isChecked());
        EXPECT_FALSE(w.bMode());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
        expectCommandsEnabled(true);
        // Goes on to the record of the next case, which works because play mode has ended.
        QTest::mouseClick(next, Qt::LeftButton);
    }
}

// The soundfont loads on a thread of its own while the window goes on; its failure
// comes in from there, long before the status check would see the silence.
TEST_F(PlayModeWindowTest, ADamagedSoundFontIsReportedOnceItFailedAndTheNextPlayLoadsAgain)
{
    // The file exists and can be read, so the failure comes from its contents and not from a
    // missing file.
    const QString broken = writeBytes(m_dir.path() + QStringLiteral("/broken.sf2"), QByteArray(2048, '\0'));
    settings.setValue(key::SoundFont, broken);
    catalogue.addRecord({ { QStringLiteral("LongName"), midiFile(QStringLiteral("song.mid"), 2) },
        { QStringLiteral("Title"), QStringLiteral("Song") } });
    shell::frmtabData& w = openMainWindow();
    toolkit.answerBox(answer::Ok);
    clickPlayButton();
    // The limit lies one second below the status interval. A failure noticed only by the status
    // check would come too late and fail here.
    ASSERT_TRUE(waitUntil([&] { return !toolkit.boxes().isEmpty(); }, external::kPlayStatusIntervalMs - 1000));
    EXPECT_EQ(toolkit.boxes()[0].text,
        external::kMciErrorText
            + QStringLiteral("\nThe soundfont %1 could not be loaded: Not a RIFF file").arg(broken));
    EXPECT_EQ(toolkit.boxes()[0].title, external::kMciErrorTitle);
    EXPECT_FALSE(playButton()->isChecked());
    EXPECT_FALSE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    expectCommandsEnabled(true);

    settings.setValue(key::SoundFont, QString()); // the system's, which loads
    clickPlayButton();
    EXPECT_TRUE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32, playing Song"));
    // Two quarters are 1 s of music; the rest of the 15 s is room for loading the soundfont and
    // for the status check.
    ASSERT_TRUE(waitUntil([&] { return !playButton()->isChecked(); }, 15000));
    // Still the one box from the failed play: the second play added none.
    EXPECT_EQ(toolkit.boxes().size(), 1);
}

TEST_F(PlayModeWindowTest, RaisingTheButtonStopsAndClosingTheWindowWhilePlayingIsSafe)
{
    // 30 s of music, so the piece cannot end by itself before the clicks below.
    catalogue.addRecord({ { QStringLiteral("LongName"), midiFile(QStringLiteral("long.mid"), 60) },
        { QStringLiteral("Title"), QStringLiteral("Long") } });
    shell::frmtabData& w = openMainWindow();
    clickPlayButton();
    ASSERT_TRUE(w.bMode());
    clickPlayButton(); // raised by the user
    EXPECT_FALSE(w.bMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    expectCommandsEnabled(true);
    clickPlayButton(); // and again: the window is destroyed while this plays
    ASSERT_TRUE(w.bMode());
}

TEST_F(PlayModeWindowTest, TheConfigurationOpensModalFromItsCommandsAndForAMissingSequencer)
{
    openMainWindow();
    // An ASSERT inside the lambda leaves only the lambda. If the click fails, the comparison of
    // the name still runs.
    EXPECT_EQ(modalOpenedBy([&] { ASSERT_TRUE(clickToolbar(QStringLiteral("config"))); }), QStringLiteral("frmConfig"));
    EXPECT_EQ(modalOpenedBy([&] { ASSERT_TRUE(clickMenuItem(401)); }), QStringLiteral("frmConfig"));
    // A fresh user: "sequenzer" opens the configuration, "mixer" says why first.
    EXPECT_EQ(
        modalOpenedBy([&] { ASSERT_TRUE(clickToolbar(QStringLiteral("sequenzer"))); }), QStringLiteral("frmConfig"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    toolkit.answerBox(answer::Ok);
    // The toolkit answers the message first, so the modal window found is still the configuration.
    EXPECT_EQ(modalOpenedBy([&] { ASSERT_TRUE(clickToolbar(QStringLiteral("mixer"))); }), QStringLiteral("frmConfig"));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("There's no mixer selected") });
}

TEST_F(PlayModeWindowTest, TheLogViewerAndLyricsAreReachedFromTheWindow)
{
    catalogue.addRecord({ { QStringLiteral("LongName"), midiFile(QStringLiteral("l.mid"), 1) },
        { QStringLiteral("Title"), QStringLiteral("L") } });
    openMainWindow();
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(402));
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickToolbar(QStringLiteral("viewlyrics")));
    // The whole list is compared, so the order of the two messages and their number count as well.
    EXPECT_EQ(toolkit.boxTexts(),
        (QStringList { QStringLiteral("There's no logfile to view"), QStringLiteral("There's no textfile to view") }));
}

} // namespace
} // namespace sdx::test
