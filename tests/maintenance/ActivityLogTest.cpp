/*
 * Checks the activity log from the text of one entry, through appending it to the file, to showing
 * the log in a viewer. Appending sets gbLogWritten, and ShowRunLog acts on that flag: it adds an
 * empty line, starts the viewer and clears the flag, so a log is shown once. The flag and the
 * program folder are shared by the whole process, which is why the fixture resets them on both
 * sides of each test. Message boxes and program starts go to fakes that record them.
 */
#include "maintenance/ActivityLog.h"

#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "support/FakeLauncher.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace sdx;
using namespace sdx::maintenance;

namespace {

class ActivityLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        setProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        // The folder is cleared here, while m_dir still exists, so that later tests do not find a
        // program folder that has been deleted.
        setProgramFolder(QString());
        resetGlobals();
    }
    QByteArray log() const
    {
        QFile f(logFilePath());
        // A log that cannot be opened reads the same as an empty one, so tests that care about the
        // difference ask QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    test::ScriptedToolkit m_toolkit;
    test::MemorySettings m_settings;
    test::FakeLauncher m_launcher;
};

TEST_F(ActivityLogTest, LogLivesInTheProgramFolder)
{
    EXPECT_EQ(logFilePath(), m_dir.path() + QStringLiteral("/Sonduvex.log"));
}

TEST_F(ActivityLogTest, EntryTextUsesTheUsersDateAndTimeForms)
{
    const QDateTime when(QDate(1997, 7, 12), QTime(14, 3, 22));
    // The expected date is formed with the same system locale, so the test does not depend on the
    // settings of the machine it runs on.
    const QLocale locale = QLocale::system();
    const QString text = logEntryText(kLogUpdateNotFound, QStringLiteral("/midi/SONG.MID"), when);
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    EXPECT_TRUE(text.startsWith(QStringLiteral("UPDATE - FILE NOT FOUND: ") + date + QStringLiteral(", ")))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral(", /midi/SONG.MID"))) << qPrintable(text);
    // The time keeps its seconds whatever the short form says.
    EXPECT_TRUE(text.contains(QStringLiteral("22"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("03"))) << qPrintable(text);
}

TEST(ActivityLogTime, SecondsFollowTheMinutesWithTheLocalesOwnSeparator)
{
    const QTime time(14, 3, 22);
    const struct
    {
        const char* locale;
        // The seconds go behind the minutes and not at the end of the text: "2:03 PM" becomes
        // "2:03:22 PM". The separator is repeated from the locale's form, so "14.03" becomes
        // "14.03.22".
        const char* expected;
    } cases[] = {
        { "de_DE", "14:03:22" },
        { "fi_FI", "14.03.22" },
        { "en_US", "2:03:22 PM" },
        { "en_GB", "14:03:22" },
        { "hu_HU", "14:03:22" },
        { "da_DK", "14.03.22" },
        { "ko_KR", "\uc624\ud6c4 2:03:22" },
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        // The expected text is decoded as UTF-8 because the Korean row holds characters outside
        // Latin-1. The short format is printed on failure, since it is what the result is built
        // from.
        EXPECT_EQ(logTimeText(locale, time), QString::fromUtf8(c.expected))
            << c.locale << " " << locale.timeFormat(QLocale::ShortFormat).toStdString();
    }
}

TEST_F(ActivityLogTest, FirstEntryCreatesTheLogWithOneQuotedLine)
{
    ASSERT_FALSE(QFile::exists(logFilePath()));
    // The counter is compared by difference, so entries written by earlier tests in the same
    // process do not matter.
    const int before = logEntriesWritten();
    appendLogEntry(kLogOpenNoMidi, QStringLiteral("/midi/NOTE.MID"));
    const QByteArray content = log();
    // The fields may hold no quotation mark, so the pattern accepts one pair around the whole line
    // and none around single fields. The line end is a carriage return and a line feed on every
    // platform.
    const QRegularExpression line(QStringLiteral("^\"OPEN - MAYBE NO MIDIFILE: [^\"]+, [^\"]+, /midi/NOTE.MID\"\r\n$"));
    EXPECT_TRUE(line.match(QString::fromUtf8(content)).hasMatch()) << content.toStdString();
    EXPECT_TRUE(gbLogWritten);
    EXPECT_EQ(logEntriesWritten(), before + 1);

    appendLogEntry(kLogCompareNotFound, QString::fromUtf8("/midi/Müller.mid"));
    // Splitting at the line feed leaves the carriage return on each line, hence the "\r" in the
    // check of the second line. The umlaut in the path shows that the log is written as UTF-8.
    const QList<QByteArray> lines = log().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest behind the last line end
    EXPECT_TRUE(lines[1].startsWith("\"COMPARE - FILE NOT FOUND: "));
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("/midi/Müller.mid\"\r").toUtf8()));
}

TEST_F(ActivityLogTest, LogThatCannotBeWrittenThrowsAndSetsNothing)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("Sonduvex.log")); // a folder in the way
    EXPECT_THROW(appendLogEntry(kLogOpenNoMidi, QStringLiteral("/x.mid")), AppError);
    // The flag has to stay down after a failed write, or ShowRunLog would go on to show a log that
    // has no entry.
    EXPECT_FALSE(gbLogWritten);

    // Here the parent folder is absent, so the file cannot be created. This case is told apart
    // from the folder in the way by its number and text.
    setProgramFolder(m_dir.path() + QStringLiteral("/gone"));
    try {
        appendLogEntry(kLogOpenNoMidi, QStringLiteral("/x.mid"));
        // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 53);
        EXPECT_EQ(error.description(), QStringLiteral("No such file or directory"));
    }
}

TEST_F(ActivityLogTest, ShowRunLogWithNothingLoggedDoesNothing)
{
    ShowRunLog();
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_TRUE(m_launcher.starts.isEmpty());
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
}

TEST_F(ActivityLogTest, ShowRunLogAppendsSeparatorAndStartsTheDefaultOpener)
{
    appendLogEntry(kLogUpdateNotFound, QStringLiteral("/a b/one.mid"));
    appendLogEntry(kLogUpdateNotFound, QStringLiteral("/a b/two.mid"));
    ShowRunLog();
    EXPECT_FALSE(gbLogWritten);
    // The first line end closes the second entry and the other one is the separator, an empty line
    // between this run's entries and the next run's.
    EXPECT_TRUE(log().endsWith("two.mid\"\r\n\r\n"));
    ASSERT_EQ(m_launcher.starts.size(), 1);
    EXPECT_EQ(m_launcher.starts[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(m_launcher.starts[0].args, QStringList { logFilePath() });

    // Shown once: a second close without new entries neither appends nor starts.
    ShowRunLog();
    EXPECT_EQ(m_launcher.starts.size(), 1);
    EXPECT_TRUE(log().endsWith("two.mid\"\r\n\r\n"));
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
}

TEST_F(ActivityLogTest, ShowRunLogUsesTheConfiguredViewer)
{
    m_settings.setValue(key::Viewer, QStringLiteral("/opt/My Viewer/view"));
    appendLogEntry(kLogOpenNoMidi, QStringLiteral("/x.mid"));
    ShowRunLog();
    ASSERT_EQ(m_launcher.starts.size(), 1);
    // The path contains a space and must arrive as one program name, not split into a program and
    // an argument.
    EXPECT_EQ(m_launcher.starts[0].program, QStringLiteral("/opt/My Viewer/view"));
    EXPECT_EQ(m_launcher.starts[0].args, QStringList { logFilePath() });
}

TEST_F(ActivityLogTest, ViewerThatCannotStartIsReportedAndTheLogStays)
{
    m_settings.setValue(key::Viewer, QStringLiteral("no-such-viewer"));
    // The fake still records the start but reports failure, which leads to the message box.
    m_launcher.succeeds = false;
    appendLogEntry(kLogOpenNoMidi, QStringLiteral("/x.mid"));
    ShowRunLog();
    EXPECT_FALSE(gbLogWritten);
    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    EXPECT_EQ(m_toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
    EXPECT_TRUE(m_toolkit.boxes()[0].text.contains(QStringLiteral("\"no-such-viewer\"")))
        << qPrintable(m_toolkit.boxes()[0].text);
    // The separator is there although the viewer failed, so it is written whatever becomes of the
    // start.
    EXPECT_TRUE(log().endsWith("x.mid\"\r\n\r\n"));
}

TEST_F(ActivityLogTest, SeparatorThatCannotBeWrittenIsReportedAndTheViewerStillStarts)
{
    appendLogEntry(kLogOpenNoMidi, QStringLiteral("/x.mid"));
    // The entry has set gbLogWritten already. Putting a folder in place of the file afterwards
    // makes the separator the only write that fails.
    QFile::remove(logFilePath());
    QDir(m_dir.path()).mkdir(QStringLiteral("Sonduvex.log"));
    ShowRunLog();
    EXPECT_FALSE(gbLogWritten);
    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    EXPECT_TRUE(m_toolkit.boxes()[0].text.endsWith(QStringLiteral("( modSonduvex.ShowRunLog)")));
    // The failed separator is reported in a box but does not keep the viewer from being started.
    EXPECT_EQ(m_launcher.starts.size(), 1);
}

TEST(RealLauncherTest, ProgramThatDoesNotExistIsNotStarted)
{
    // This test has no fixture and so no FakeLauncher: launcher() gives the real one, which must
    // report a missing program by its return value.
    EXPECT_FALSE(launcher().startDetached(QStringLiteral("/nonexistent/viewer-program"), { QStringLiteral("x") }));
}

} // namespace
