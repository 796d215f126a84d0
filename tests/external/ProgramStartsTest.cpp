/*
 * Checks how the sequencer, the mixer and the text viewer are started from the main window, and
 * what the user sees when that fails. FakeExternalHost stands for the window and logs button
 * changes, while settings kept in memory name the programs. Sequencer and mixer tests start real
 * shell scripts made by FakeProgram, and the start functions return once the script has ended or
 * the host reports that the program has ended. While they wait they keep calling DoEvents, and the
 * tests hook in there to act as the user. Viewer tests use FakeLauncher instead and compare the
 * recorded program and arguments.
 */
#include "external/ProgramStarts.h"

#include "FakeExternalHost.h"
#include "FakeProgram.h"
#include "maintenance/ActivityLog.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "platform/ProgramLauncher.h"
#include "support/FakeLauncher.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace sdx::external {
namespace {

using test::FakeExternalHost;
using test::FakeProgram;

class ProgramStartsTest : public ::testing::Test
{
protected:
    // Clears process-wide state so that a test does not depend on the ones run before it.
    void SetUp() override { resetGlobals(); }

    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
    FakeExternalHost host;
};

TEST_F(ProgramStartsTest, NoActiveSequencerOpensTheConfigurationWithoutAMessage)
{
    // No slot is marked active here, which leads straight to the configuration. The next test
    // covers the other case, an active slot without a program, which shows a message first.
    StartSequenzer(host);
    EXPECT_EQ(host.configurationsOpened, 1);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(ProgramStartsTest, MissingProgramsAreReportedBeforeTheConfigurationOpens)
{
    struct Case
    {
        const char* name;
        // Both start functions have the same signature, so one loop can run them through a
        // pointer.
        void (*start)(ExternalHost&);
        QString activeSequencer;
        QString text;
    };
    const Case cases[] = {
        { "active slot empty", &StartSequenzer, QStringLiteral("Sequencer2"), kNoSequencer },
        { "no mixer", &StartMixer, QString(), kNoMixer },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.clear();
        host.configurationsOpened = 0;
        settings.setValue(key::ActiveSequencer, c.activeSequencer);
        // Slot 1 holds a program while slot 2 is the active one, so the row fails if the code
        // falls back to whichever slot is filled.
        settings.setValue(key::Sequencer1, QStringLiteral("/usr/bin/true")); // not the active slot
        toolkit.answerBox(answer::Ok);
        c.start(host);
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_EQ(toolkit.boxes()[0].text, c.text);
        EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Information);
        EXPECT_EQ(toolkit.boxes()[0].title, kConfigurationTitle);
        EXPECT_EQ(host.configurationsOpened, 1);
        // No button may change, since switching one off belongs to an actual start.
        EXPECT_TRUE(host.changes.isEmpty());
    }
}

TEST_F(ProgramStartsTest, TheSequencerGetsTheRecordPathAsOneArgumentAndOnlyItsButtonWaits)
{
    FakeProgram sequencer(QStringLiteral("my sequencer"), 0.4);
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer3"));
    settings.setValue(key::Sequencer3, sequencer.path());
    // The leading dash, the spaces and both kinds of quotes would split or alter the path if it
    // went through a shell or a command line parser. It has to arrive as a single argument.
    host.longName = QStringLiteral("-r /media/MIDI USB/Joe's \"best\" song.mid");
    QStringList seenWhileWaiting;
    toolkit.onDoEvents = [&] {
        // Only the first pass is recorded. The fake host reports a button that was never changed
        // as enabled, which is why the mixer reads 1 while the sequencer reads 0.
        if (seenWhileWaiting.isEmpty())
            seenWhileWaiting << QStringLiteral("sequenzer %1").arg(host.enabled(QStringLiteral("sequenzer")))
                             << QStringLiteral("mixer %1").arg(host.enabled(QStringLiteral("mixer")));
    };
    StartSequenzer(host);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The script renames its finished argument file into place before it sleeps, and
    // StartSequenzer has waited for it to end, so the file is complete when read here.
    EXPECT_EQ(sequencer.argv(), QStringList { host.longName });
    EXPECT_EQ(seenWhileWaiting, (QStringList { QStringLiteral("sequenzer 0"), QStringLiteral("mixer 1") }));
    EXPECT_EQ(host.changes, (QStringList { QStringLiteral("sequenzer off"), QStringLiteral("sequenzer on") }));
    EXPECT_GT(toolkit.doEventsCalls(), 3); // the window was served during the wait
}

TEST_F(ProgramStartsTest, ARecordPathThatIsNotUtf8ReachesTheSequencerAsItsBytes)
{
    FakeProgram sequencer(QStringLiteral("seq"), 0);
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer1"));
    settings.setValue(key::Sequencer1, sequencer.path());
    // The byte E4 followed by a plain letter is not valid UTF-8. The escape ends at the r, which
    // is not a hexadecimal digit.
    const QByteArray file = "/Musik/M\xe4rsche/Marsch.mid";
    host.longName = platform::decodePath(file); // as the catalogue stores it
    StartSequenzer(host);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The comparison uses the raw bytes because argv() decodes as UTF-8 and would replace the odd
    // byte.
    EXPECT_EQ(sequencer.argvBytes(), QList<QByteArray> { file });
}

TEST_F(ProgramStartsTest, WithoutARecordTheSequencerStartsWithNoArguments)
{
    FakeProgram sequencer(QStringLiteral("seq"), 0);
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer1"));
    settings.setValue(key::Sequencer1, sequencer.path());
    StartSequenzer(host);
    // argv() is also empty when the script has not run: a missing file reads as empty, which
    // splits into one empty entry that is then removed. The check for a run has to come first to
    // give the next line any meaning.
    ASSERT_TRUE(sequencer.ran());
    EXPECT_TRUE(sequencer.argv().isEmpty());
}

TEST_F(ProgramStartsTest, TheMixerCanRunNestedWhileTheSequencerIsWaitedFor)
{
    // The sequencer sleeps for 0.6 seconds and the mixer for 0.2, so the mixer can start and
    // finish inside the sequencer's wait.
    FakeProgram sequencer(QStringLiteral("seq"), 0.6);
    FakeProgram mixer(QStringLiteral("mixer"), 0.2);
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer1"));
    settings.setValue(key::Sequencer1, sequencer.path());
    settings.setValue(key::Mixer, mixer.path());
    bool nested = false;
    QString stateInsideMixerWait;
    toolkit.onDoEvents = [&] {
        if (!nested) {
            // The flag is set before the call because StartMixer waits too and re-enters this
            // handler through DoEvents. Set afterwards, each pass would start another mixer.
            nested = true;
            StartMixer(host); // the user clicks "mixer" while the sequencer runs
        } else if (stateInsideMixerWait.isEmpty()) {
            // The second pass comes from within the mixer's own wait, where both buttons are off,
            // giving "0 0". A pass back in the sequencer's wait would give "0 1".
            stateInsideMixerWait = QStringLiteral("%1 %2")
                                       .arg(int(host.enabled(QStringLiteral("sequenzer"))))
                                       .arg(int(host.enabled(QStringLiteral("mixer"))));
        }
    };
    StartSequenzer(host);
    EXPECT_TRUE(mixer.ran());
    EXPECT_TRUE(mixer.argv().isEmpty());
    EXPECT_EQ(stateInsideMixerWait, QStringLiteral("0 0"));
    // The changes must nest like the calls: the inner wait gives back its own button and leaves
    // the sequencer's off until the outer wait ends.
    EXPECT_EQ(host.changes,
        (QStringList { QStringLiteral("sequenzer off"), QStringLiteral("mixer off"), QStringLiteral("mixer on"),
            QStringLiteral("sequenzer on") }));
}

TEST_F(ProgramStartsTest, AProgramThatCannotStartIsReportedAndTheButtonComesBack)
{
    settings.setValue(key::Mixer, QStringLiteral("/nonexistent/My Mixer/mix"));
    toolkit.answerBox(answer::Ok);
    StartMixer(host);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    // The text is compared up to the opening bracket; the reason given after it is left open.
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(
        QStringLiteral("The program \"/nonexistent/My Mixer/mix\" could not be started (")));
    EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Exclamation);
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    EXPECT_EQ(toolkit.doEventsCalls(), 0); // no wait
    EXPECT_EQ(host.changes, (QStringList { QStringLiteral("mixer off"), QStringLiteral("mixer on") }));
}

TEST_F(ProgramStartsTest, ExitDuringTheWaitEndsTheWaitAndLeavesTheProgramRunning)
{
    // The script sleeps for 30 seconds, so a return within the 10 seconds allowed below can only
    // come from the exit and not from the program's end.
    FakeProgram mixer(QStringLiteral("mixer"), 30);
    settings.setValue(key::Mixer, mixer.path());
    toolkit.onDoEvents = [&] {
        // pid() gives 0 until the script has written its process id. Waiting for it means the exit
        // comes when the program is known to run and can be found again afterwards.
        if (mixer.pid() > 0)
            host.ended = true; // the user chose Exit meanwhile
    };
    QElapsedTimer timer;
    timer.start();
    StartMixer(host);
    EXPECT_LT(timer.elapsed(), 10000);
    const qint64 pid = mixer.pid();
    // A process id of 0 would make kill address the test's own process group, so the test has to
    // stop here in that case.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just reports whether the process exists. The script ends in
    // exec, so its id now belongs to the sleep, which is then terminated so that it does not
    // outlive the test.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

// --- viewers ------------------------------------------------------------------------

class ViewerStartsTest : public ProgramStartsTest
{
protected:
    test::FakeLauncher launcher;
    test::TempCatalogue programFolder; // also the program folder, where the log lives
    QTemporaryDir midiFolder;

    // Creates a file of one byte in the MIDI folder and returns its full path; the tests look at
    // names and existence, not at the contents.
    QString writeFile(const QString& name)
    {
        const QString path = midiFolder.path() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
};

TEST_F(ViewerStartsTest, LyricsOpenInTheViewerOnlyWithTheirFileAndTheCheckBox)
{
    struct Case
    {
        const char* name;
        QString midi;
        QString lyrics; // file to create; empty: none
        bool checked;
        bool opens;
    };
    // The lyrics file shares the MIDI file's folder and base name. In the second row the name
    // holds an earlier dot, and only the last extension differs: "my.dir song.mid" goes with
    // "my.dir song.txt".
    const Case cases[] = {
        { "file and check box", QStringLiteral("SONG.MID"), QStringLiteral("SONG.TXT"), true, true },
        { "extension in another case", QStringLiteral("my.dir song.mid"), QStringLiteral("my.dir song.txt"), true,
            true },
        { "check box not set", QStringLiteral("A.MID"), QStringLiteral("A.TXT"), false, false },
        { "no text file", QStringLiteral("B.MID"), QString(), true, false },
        { "no current record", QString(), QString(), true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit.clear();
        launcher.starts.clear();
        host.longName = c.midi.isEmpty() ? QString() : midiFolder.path() + QLatin1Char('/') + c.midi;
        host.lyricsChecked = c.checked;
        // The text file is written before the call, because its existence is part of what decides
        // between viewer and message.
        const QString lyrics = c.lyrics.isEmpty() ? QString() : writeFile(c.lyrics);
        if (!c.opens)
            toolkit.answerBox(answer::Ok);
        ShowLyrics(host);
        if (c.opens) {
            EXPECT_TRUE(toolkit.boxes().isEmpty());
            ASSERT_EQ(launcher.starts.size(), 1);
            EXPECT_EQ(launcher.starts[0].program, kDefaultOpener);
            EXPECT_EQ(launcher.starts[0].args, QStringList { lyrics });
        } else {
            EXPECT_TRUE(launcher.starts.isEmpty());
            ASSERT_EQ(toolkit.boxes().size(), 1);
            EXPECT_EQ(toolkit.boxes()[0].text, kNoLyrics);
            EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Exclamation);
            EXPECT_EQ(toolkit.boxes()[0].title, kLyricsTitle);
        }
    }
}

TEST_F(ViewerStartsTest, AConfiguredViewerWithOptionsGetsTheFileAsItsLastArgument)
{
    // The setting is a command line, not a bare path. It is split into sh, -c and the quoted part
    // as one argument without its quotes, and the lyrics path follows as an argument of its own. A
    // shell run with -c takes that extra argument as $0.
    settings.setValue(key::Viewer, QStringLiteral("sh -c \"exec cat $0\""));
    host.longName = writeFile(QStringLiteral("S.MID"));
    const QString lyrics = writeFile(QStringLiteral("S.TXT"));
    host.lyricsChecked = true;
    ShowLyrics(host);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, QStringLiteral("sh"));
    EXPECT_EQ(launcher.starts[0].args, (QStringList { QStringLiteral("-c"), QStringLiteral("exec cat $0"), lyrics }));
}

TEST_F(ViewerStartsTest, TheLogOpensInTheViewerWhenItExists)
{
    // The first half runs without a log file, so the message appears and nothing is started.
    toolkit.answerBox(answer::Ok);
    ShowLogFile();
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, kNoLogFile);
    EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Exclamation);
    EXPECT_EQ(toolkit.boxes()[0].title, kLogFileTitle);
    EXPECT_TRUE(launcher.starts.isEmpty());

    toolkit.clear();
    // Writing an entry creates the log, and the same call now opens it. The boxes were cleared
    // just before, so the check for none sees this second call alone.
    maintenance::appendLogEntry(maintenance::kLogOpenNoMidi, QStringLiteral("/m/a.mid"));
    ShowLogFile();
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, kDefaultOpener);
    EXPECT_EQ(launcher.starts[0].args, QStringList { maintenance::logFilePath() });
}

TEST_F(ViewerStartsTest, AViewerThatCannotStartIsReportedAndTheProgramGoesOn)
{
    // The fake launcher is told to report failure, so the result does not depend on what is
    // installed.
    launcher.succeeds = false;
    settings.setValue(key::Viewer, QStringLiteral("/nonexistent/viewer"));
    host.longName = writeFile(QStringLiteral("C.MID"));
    const QString lyrics = writeFile(QStringLiteral("C.TXT"));
    host.lyricsChecked = true;
    toolkit.answerBox(answer::Ok);
    ShowLyrics(host);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    // The message has to name both the configured viewer and the file it was meant to show, so the
    // user can correct the setting or open the file another way.
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("The viewer \"/nonexistent/viewer\" could not be started to show \"%1\".\n"
                       "Check the viewer program in the configuration.")
            .arg(lyrics));
    EXPECT_EQ(toolkit.boxes()[0].title, kLyricsTitle);
}

} // namespace
} // namespace sdx::external
