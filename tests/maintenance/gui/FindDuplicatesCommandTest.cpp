/*
 * Drives the Find duplicates command from the menu of the real main window and checks the dialogs,
 * the found set, the stored rows and the global flags it leaves. A test first writes and
 * catalogues small generated MIDI files, then opens the window, queues the answers to the coming
 * dialogs and clicks the menu item. The command runs to its end inside that click, so the answers
 * have to be queued beforehand, in the order the questions come. What happens in the middle of a
 * run is observed or provoked through the toolkit's yield hook, which finds the progress window by
 * its object name. The similar music tests add a second stage, the grouping, on the same fixture.
 */
#include "DiskWindowFixture.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/FileToRecord.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "records/RecordLine.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordGridModel.h"
#include "records/ui/RecordPage.h"
#include "shell/ClosePolicy.h"
#include "similarity/TuneSet.h"
#include "support/FakeLauncher.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace sdx;
using sdx::test::Bytes;
using sdx::test::TrackBuilder;

namespace {

// Builds a melody of two notes, 60 and then key, either as a single track (format 0) or behind a
// separate conductor track. The two forms differ in their bytes but hold the same notes, while
// another key gives other music.
Bytes tune(std::uint16_t format, std::uint8_t key = 64)
{
    // 960 ticks at 960 per quarter and 480 ticks at 480 per quarter both last one quarter note, so
    // the note lengths agree between the two forms although the delta times differ.
    const std::uint32_t quarter = format == 0 ? 960 : 480; // another resolution
    TrackBuilder notes;
    // The raw events hold just a key and velocity 0. By MIDI running status they repeat the
    // note-on before them, and velocity 0 ends the note, so each has to follow a note-on directly.
    notes.noteOn(0, 60).raw(quarter, { 60, 0 }).noteOn(0, key).raw(quarter, { key, 0 }).end();
    if (format == 0)
        return test::smf(0, 960, { notes });
    TrackBuilder conductor;
    conductor.tempo(0, 450000).copyright(0, "another sequencer").end();
    return test::smf(1, 480, { conductor, notes });
}

// The choices of the dialog, in its order.
constexpr int kSameBytes = 0;
// The values serve both as the answer queued for the dialog and as subscripts into the choices of
// its request, so they have to follow the order of the buttons.
constexpr int kSameMusic = 1;
constexpr int kSimilarMusic = 2;

class FindDuplicatesCommandTest : public test::DiskWindowFixture
{
protected:
    // Yields count from 1 and the step runs at the one given. The hook stays installed until it is
    // replaced or cleared, so tests whose step captures locals by reference set onDoEvents to null
    // once the click has returned.
    void atYield(int yield, std::function<void(QWidget* progress)> step)
    {
        atYieldOf(QStringLiteral("frmFingerprints"), yield, std::move(step));
    }
};

TEST_F(FindDuplicatesCommandTest, SameMusicShowsTheTwinsInTheFoundState)
{
    // b.mid is catalogued before a.mid, so the order a, b expected below cannot come from the
    // order of adding.
    add(QStringLiteral("b.mid"), tune(1));
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("c.mid"), tune(0)); // same notes, format 0, other resolution
    // One semitone in the second note, 65 instead of 64, is enough for a group of its own: x.mid
    // and y.mid become group 2.
    add(QStringLiteral("x.mid"), tune(1, 65));
    add(QStringLiteral("y.mid"), tune(0, 65));
    add(QStringLiteral("single.mid"), tune(1, 70));
    openMainWindow();

    toolkit.answerChoice(kSameMusic);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_TRUE(toolkit.allAnswersUsed());
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join('|').toStdString();
    ASSERT_EQ(toolkit.choiceRequests().size(), 1);
    EXPECT_EQ(toolkit.choiceRequests()[0].title, QStringLiteral("Sonduvex32 Find duplicates"));
    EXPECT_TRUE(gbFindMode);
    EXPECT_EQ(window().windowCaption(), kAppTitle + QStringLiteral(" FindMode"));
    // Has to be read before shown() is called: walking the set and going back to its first record
    // turns this text into the position of the current record.
    EXPECT_EQ(window().recordPage().navigationCaption(), QStringLiteral("5 Records found"));
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "c.mid=1", "x.mid=2", "y.mid=2" }));

    // Same bytes, from the found state: the whole catalogue is searched again and the
    // old numbers are gone.
    toolkit.answerChoice(kSameBytes);
    ASSERT_TRUE(clickMenuItem(216));
    // c.mid drops out because its format 0 form has other bytes, and x.mid and y.mid differ from
    // each other in the same way.
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1" }));
    // Counts over the whole table, not the found set: c.mid, x.mid and y.mid carried numbers from
    // the first search and must be back at 0, which leaves 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" <> 0")), 2);

    // Leaving find mode shows the whole catalogue again.
    ASSERT_TRUE(clickMenuItem(215));
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(window().recordPage().recordset()->recordCount(), 6);
}

// Compare, update, sort, copy and bulk delete, reached as the user reaches them, work
// on the twins as on the records of any find; the files stay where they are.
TEST_F(FindDuplicatesCommandTest, LaterCommandsWorkOnTheTwinsAsOnAnyFoundSet)
{
    // Records the programs that are started. Compare and update each open the log when they
    // finish, hence the two starts expected further down.
    test::FakeLauncher launcher;
    const QString a = add(QStringLiteral("a.mid"), tune(1));
    const QString b = add(QStringLiteral("b.mid"), tune(1));
    const QString gone = add(QStringLiteral("gone.mid"), tune(1));
    add(QStringLiteral("single.mid"), tune(1, 70));
    QFile::remove(gone); // its record keeps the fingerprint it was catalogued with
    shell::frmtabData& w = openMainWindow();
    // No box answer is queued, because the records have had their fingerprints since they were
    // added. Nothing needs to be read, not even for the file that is gone.
    toolkit.answerChoice(kSameBytes);
    ASSERT_TRUE(clickMenuItem(216));
    ASSERT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "gone.mid=1" }));

    // Compare and update: each runs over exactly the found twins, one of them missing.
    auto runOverTheFoundSet = [&](int command, const char* form, const char* start, const char* exit) {
        // A failing ASSERT in this lambda leaves the lambda and not the test, so the statements
        // after the call still run.
        ASSERT_TRUE(clickMenuItem(command));
        // The QPointer becomes null when the form is destroyed, which is how the wait below learns
        // that the form is gone.
        QPointer<QWidget> run;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(form) && top->isVisible())
                run = top;
        ASSERT_TRUE(run) << form;
        QTest::mouseClick(run->findChild<QPushButton*>(QLatin1String(start)), Qt::LeftButton);
        // Checked straight after the click without waiting, so the whole run has to take place
        // inside the click on the start button.
        EXPECT_TRUE(run->windowTitle().endsWith(QStringLiteral(" done"))) << run->windowTitle().toStdString();
        QTest::mouseClick(run->findChild<QPushButton*>(QLatin1String(exit)), Qt::LeftButton);
        // Waits for both the form's destruction and the end of the busy state, since the next
        // command is clicked in the menu right afterwards.
        ASSERT_TRUE(test::waitUntil([&] { return run.isNull() && !gbBusy; }));
        EXPECT_TRUE(gbFindMode);
        EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "gone.mid=1" }));
    };
    runOverTheFoundSet(410, "frmCompare", "cmdCompare", "cmdCancelCompare");
    runOverTheFoundSet(409, "frmUpdate", "cmdUpdate", "cmdCancelUpdate");
    // The log is read once, after both runs, so the update must have kept the lines of the
    // compare. One line on the missing file from each run makes gone.mid appear 1 + 1 = 2 times.
    QFile log(maintenance::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("COMPARE - FILE NOT FOUND")), 1) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("UPDATE - FILE NOT FOUND")), 1) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("gone.mid")), 2);
    EXPECT_EQ(launcher.starts.size(), 2) << "the log shown after each run";

    // Sort by a label: the same found set in another order.
    QTest::mouseDClick(window().recordPage().lblLabels(8), Qt::LeftButton); // "LongName:"
    // The files lie in one folder, so ordering by the full path gives the sequence a, b, gone.
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "gone.mid=1" }));
    EXPECT_EQ(
        window().recordPage().navigationCaption(), QStringLiteral(" Record: 1 of 3 found records, duplicate group 1"));

    // Copy: the current twin's record line.
    ASSERT_TRUE(clickMenuItem(207));
    // shown() left the set on its first record, so the expected line is that of a.mid.
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*window().recordPage().recordset()));

    // Bulk delete: the three records, not their files and not the other record.
    toolkit.clear();
    // The queue and the recorded boxes were just cleared, so boxes 0 and 1 below belong to the
    // delete: first its question, then its report.
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(214));
    EXPECT_EQ(toolkit.boxes().value(0).text, QStringLiteral("Delete all selected 3 records, are You sure?"));
    EXPECT_EQ(toolkit.boxes().value(1).text, QStringLiteral("3 records deleted"));
    // Four records were catalogued and three deleted, so single.mid remains, with the one
    // fingerprint row counted next.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\"")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 1) << "their fingerprints went too";
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(w.recordPage().recordset()->recordCount(), 1);
}

TEST_F(FindDuplicatesCommandTest, OffersToReadTheFilesOfRecordsWithoutFingerprints)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("b.mid"), tune(1));
    const QString gone = add(QStringLiteral("gone.mid"), tune(1));
    QFile::remove(gone);
    // With the table empty, the three records count as unread. Two files can be read and gone.mid
    // cannot, so the question speaks of 3 records and the note afterwards of 1.
    catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
    openMainWindow();

    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Yes); // read the files
    toolkit.answerBox(answer::Ok); // the note on the record left out
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_TRUE(toolkit.allAnswersUsed());
    ASSERT_EQ(toolkit.boxes().size(), 2) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("3 records have no fingerprints yet. Read the files that are present now?"));
    EXPECT_EQ(
        toolkit.boxes()[1].text, QStringLiteral("1 record was left out: its file is not present or was not read."));
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1" }));
    EXPECT_GT(toolkit.doEventsCalls(), 0) << "the progress lets the window breathe";
}

// A file that grew after it was catalogued is read again, as one without fingerprints
// is (busy, with progress), and is then no twin of its old bytes.
TEST_F(FindDuplicatesCommandTest, FileChangedSinceItWasReadIsReadAgainBeforeItCanBeATwin)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("b.mid"), tune(1));
    const QString grown = add(QStringLiteral("c.mid"), tune(1));
    {
        // The inner scope closes the file, which flushes the buffered bytes to disk before the
        // command looks at it.
        QFile f(grown);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The stored fingerprint still equals those of a.mid and b.mid, so without a second
        // reading c.mid would be shown as their twin.
        f.write("junk");
    }
    shell::frmtabData& w = openMainWindow();

    bool busy = false;
    bool progressOpen = false;
    // One file is to be read, so the first yield is the one to use. The flags are taken here, in
    // the middle of the run, and checked after the click has returned.
    atYield(1, [&](QWidget* progress) {
        busy = gbBusy && test::waitUntil([&] { return w.isMinimized(); });
        progressOpen = progress != nullptr;
    });
    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Yes); // read the files
    ASSERT_TRUE(clickMenuItem(216));
    toolkit.onDoEvents = nullptr;
    EXPECT_TRUE(toolkit.allAnswersUsed());
    // The question is the only box: c.mid was read successfully, so no note about a record left
    // out follows.
    ASSERT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("1 record has no fingerprints yet. Read its file if it is present now?"));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(progressOpen);
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1" }));
    // The fingerprint row keeps the size of the file as it was read. The original size plus the 4
    // bytes of "junk" shows that the row was replaced and not merely ignored.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT \"FileSize\" FROM \"tabFingerprint\" WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM "
                  "\"tabData\" WHERE \"LongName\" LIKE '%c.mid')")),
        static_cast<int>(tune(1).size()) + 4);
}

TEST_F(FindDuplicatesCommandTest, CancellingTheReadingKeepsWhatWasRead)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("b.mid"), tune(1));
    add(QStringLiteral("c.mid"), tune(1));
    catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
    openMainWindow();

    // Cancel before the third file, as the progress window's button does.
    atYield(3, [](QWidget* progress) {
        // Leaves the step when there is no window, so that invokeMethod is not called on null.
        ASSERT_TRUE(progress);
        QMetaObject::invokeMethod(progress, "cancel");
    });
    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(216));
    toolkit.onDoEvents = nullptr;
    // Box 0 was the question about reading. The third yield comes before the third file is read,
    // so two fingerprints are stored and 3 - 2 = 1 record is left out.
    EXPECT_EQ(toolkit.boxes().value(1).text,
        QStringLiteral("1 record was left out: its file is not present or was not read."));
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1" }));

    // The next run resumes with the one left.
    toolkit.clear();
    // No answer for a note is queued this time: the remaining file is read, so no record is left
    // out.
    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_EQ(toolkit.boxes().value(0).text,
        QStringLiteral("1 record has no fingerprints yet. Read its file if it is present now?"));
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "c.mid=1" }));
}

TEST_F(FindDuplicatesCommandTest, WhileReadingTheMainWindowIsBusyAndAClosingIsRefused)
{
    // Three files leave something to read after the second yield, where the step tries to close
    // the window. That lets the test see whether the reading goes on.
    for (const char* name : { "a.mid", "b.mid", "c.mid" })
        add(QString::fromLatin1(name), tune(1));
    catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
    shell::frmtabData& w = openMainWindow();

    // Each flag starts at the opposite of what is expected, so the test also fails if the step
    // does not run.
    bool busy = false;
    bool minimized = false;
    bool commandOffered = true;
    bool progressShown = false;
    atYield(2, [&](QWidget* progress) {
        busy = gbBusy;
        // The window state can change with a delay, so the step handles events until the window is
        // minimised instead of asking once.
        minimized = test::waitUntil([&] { return w.isMinimized(); });
        commandOffered = clickMenuItem(216);
        progressShown = progress && progress->isVisible();
        // This attempt uses up the second and third answers queued below: Yes to the exit question
        // and Ok to the refusal.
        EXPECT_FALSE(w.requestClose(shell::closeReason::User));
    });
    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Yes); // read the files
    toolkit.answerBox(answer::Yes); // "Exit Sonduvex32?"
    toolkit.answerBox(answer::Ok); // refused while busy
    ASSERT_TRUE(clickMenuItem(216));
    toolkit.onDoEvents = nullptr;

    EXPECT_TRUE(busy);
    EXPECT_TRUE(minimized);
    EXPECT_FALSE(commandOffered) << "the Edit menu is disabled while the files are read";
    EXPECT_TRUE(progressShown);
    ASSERT_EQ(toolkit.boxes().size(), 3) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_EQ(toolkit.boxes()[1].text, QString::fromLatin1(shell::kExitQuestion));
    EXPECT_EQ(toolkit.boxes()[2].text, QString::fromLatin1(shell::kBusyRefusal));
    EXPECT_EQ(endProgramCalls(), 0);
    EXPECT_FALSE(gbBusy);
    EXPECT_FALSE(gbRunning);
    EXPECT_TRUE(test::waitUntil([&] { return !w.isMinimized(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 3) << "the reading went on";
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "c.mid=1" }));
}

TEST_F(FindDuplicatesCommandTest, TheSystemEndingTheProgramStopsTheReadingAndShowsNothingMore)
{
    for (int reason : { shell::closeReason::TaskManager, shell::closeReason::SessionEnd }) {
        SCOPED_TRACE(reason);
        // The second pass catalogues the same five names again, so the records of the first have
        // to go.
        catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabData\""));
        for (const char* name : { "a.mid", "b.mid", "c.mid", "d.mid", "e.mid" })
            add(QString::fromLatin1(name), tune(1));
        catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
        // 7 serves as a marker. Numbering these five identical files would make them group 1, so
        // five sevens at the end show that the numbering did not run.
        catalogue.open()->execute(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = 7"));
        toolkit.clear();
        shell::frmtabData& w = openMainWindow();
        // The counter keeps running over both passes, so each pass compares with its own starting
        // value.
        const int endsBefore = endProgramCalls();

        bool progressHidden = false;
        atYield(3, [&](QWidget* progress) {
            // At the third yield two files have been read, hence the 2 fingerprint rows below.
            // Unlike a close by the user, this one is accepted although the program is busy.
            EXPECT_TRUE(w.requestClose(reason));
            progressHidden = progress && !progress->isVisible();
        });
        toolkit.answerChoice(kSameBytes);
        toolkit.answerBox(answer::Yes);
        ASSERT_TRUE(clickMenuItem(216));
        toolkit.onDoEvents = nullptr;

        // The one box is the question about reading. Three files remain unread, yet the note about
        // records left out must not appear once the program is ending.
        EXPECT_EQ(toolkit.boxes().size(), 1) << toolkit.boxTexts().join('|').toStdString();
        EXPECT_EQ(endProgramCalls() - endsBefore, 1);
        EXPECT_TRUE(w.programEnded());
        EXPECT_TRUE(progressHidden) << "the progress window went with the main window";
        EXPECT_FALSE(gbBusy);
        EXPECT_FALSE(gbRunning);
        // What was read before the end is stored; nothing was numbered afterwards.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" = 7")), 5);
    }
}

TEST_F(FindDuplicatesCommandTest, NoTwinsSaysSoAndCancelDoesNothing)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("b.mid"), tune(1, 70));
    openMainWindow();
    toolkit.answerChoice(-1); // Cancel
    ASSERT_TRUE(clickMenuItem(216));
    // The dialog was shown once and Cancel ended the command there, with no box and no change to
    // find mode.
    EXPECT_EQ(toolkit.choiceRequests().size(), 1);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_FALSE(gbFindMode);

    toolkit.answerChoice(kSameBytes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_EQ(toolkit.boxes().value(0).text, QStringLiteral("No duplicates found"));
    EXPECT_FALSE(gbFindMode);
}

// The dialog names each kind with what it means; its first choice finds exact copies.
TEST_F(FindDuplicatesCommandTest, TheDialogNamesEachKindWithWhatItMeans)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("c.mid"), tune(0)); // the same notes, other bytes
    openMainWindow();
    toolkit.answerChoice(kSameBytes);
    // The two files have the same notes but other bytes, so the first choice finds nothing and
    // this answers the box that says so.
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(216));
    ASSERT_EQ(toolkit.choiceRequests().size(), 1);
    const ChoiceRequest& request = toolkit.choiceRequests()[0];
    EXPECT_EQ(request.title, QStringLiteral("Sonduvex32 Find duplicates"));
    EXPECT_EQ(request.prompt, QStringLiteral("Which files count as duplicates?"));
    ASSERT_EQ(request.choices.size(), 3);
    EXPECT_EQ(request.choices[kSameBytes].caption, QStringLiteral("Same &bytes"));
    EXPECT_EQ(request.choices[kSameMusic].caption, QStringLiteral("Same &music"));
    EXPECT_EQ(request.choices[kSimilarMusic].caption, QStringLiteral("&Similar music"));
    // The dialog quotes the similarity threshold in force, 60 here. A later test sets
    // SimilarMinimum to 100 and expects the text to follow.
    EXPECT_TRUE(request.choices[kSimilarMusic].description.contains(QStringLiteral("at least 60 % similar")))
        << request.choices[kSimilarMusic].description.toStdString();
    EXPECT_TRUE(request.choices[kSameBytes].description.contains(QStringLiteral("byte for byte")));
    EXPECT_TRUE(request.choices[kSameMusic].description.contains(QStringLiteral("same notes")));
    EXPECT_EQ(toolkit.boxTexts(), QStringList { QStringLiteral("No duplicates found") });

    toolkit.clear();
    toolkit.answerChoice(kSameMusic);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(shown(), (QStringList { "a.mid=1", "c.mid=1" }));
}

// While the twins are shown, the position text names the current record's group and
// List View shows DuplicateTitle first; leaving find mode, or a find of another kind,
// shows neither.
TEST_F(FindDuplicatesCommandTest, TheGroupOfTheTwinsIsShownWhileTheyAre)
{
    add(QStringLiteral("a.mid"), tune(1));
    add(QStringLiteral("b.mid"), tune(1));
    add(QStringLiteral("x.mid"), tune(1, 65));
    add(QStringLiteral("y.mid"), tune(1, 65));
    add(QStringLiteral("single.mid"), tune(1, 70));
    shell::frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    const int column = 19; // DuplicateTitle
    // Ties the fixed column number to its header, so a shifted column list fails here and not in
    // the checks on hiding and order.
    ASSERT_EQ(page.gridModel()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("DuplicateTitle"));
    QTableView* grid = page.grdTable();
    ASSERT_TRUE(grid->isColumnHidden(column));

    toolkit.answerChoice(kSameBytes);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_EQ(page.navigationCaption(), QStringLiteral("4 Records found"));
    ASSERT_EQ(shown(), (QStringList { "a.mid=1", "b.mid=1", "x.mid=2", "y.mid=2" }));
    // shown() has gone back to the first record, so the text changes from the total to a position
    // with its group. The moves below therefore start at record 2.
    EXPECT_EQ(page.navigationCaption(), QStringLiteral(" Record: 1 of 4 found records, duplicate group 1"));
    const QString positions[] = {
        QStringLiteral(" Record: 2 of 4 found records, duplicate group 1"),
        QStringLiteral(" Record: 3 of 4 found records, duplicate group 2"),
        QStringLiteral(" Record: 4 of 4 found records, duplicate group 2"),
    };
    for (const QString& position : positions) {
        page.navigationBar()->moveNext();
        EXPECT_EQ(page.navigationCaption(), position);
    }

    page.tabAnsicht()->setCurrentIndex(1);
    EXPECT_FALSE(grid->isColumnHidden(column));
    // The header moves the column on screen only: its visual index becomes 0 while its logical
    // index stays 19, which the model is still asked for below.
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(column), 0) << "first, beside nothing else";
    EXPECT_GE(grid->columnWidth(column),
        grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("DuplicateTitle")));
    // Row 2 counts from 0 and is the third twin, x.mid, the first record of group 2.
    EXPECT_EQ(page.gridModel()->data(page.gridModel()->index(2, column)).toString(), QStringLiteral("2"));
    page.tabAnsicht()->setCurrentIndex(0);

    ASSERT_TRUE(clickMenuItem(215));
    EXPECT_TRUE(grid->isColumnHidden(column));
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(column), column);
    page.navigationBar()->moveNext();
    EXPECT_EQ(page.navigationCaption(), QStringLiteral(" Record: 2 of 5"));

    // The same records found by a condition of another kind are no groups.
    w.showFoundRecords(maintenance::kDuplicatesCondition, maintenance::kDuplicatesOrder);
    // The stored numbers still meet the condition, so 4 records are found again. The missing group
    // in the text shows that it depends on how the set was found, not on the values in the
    // records.
    page.navigationBar()->moveNext();
    EXPECT_EQ(page.navigationCaption(), QStringLiteral(" Record: 2 of 4 found records"));
    EXPECT_TRUE(grid->isColumnHidden(column));
}

// Versions of two tunes of one style and a third tune on its own, the files on the
// disk without signatures: similar music reads them first, then groups the versions.
class FindSimilarMusicTest : public FindDuplicatesCommandTest
{
protected:
    // Catalogues three versions of one tune, two of another and one single tune, in mixed order.
    // Emptying tabSimilarity at the end makes the next similar music search read the six files
    // first.
    void addVersions()
    {
        using namespace sdx::test::tunes;
        // Both tunes come from the same style and differ in the second argument alone, so the
        // tests also show that a shared style does not merge two tunes into one group.
        const Tune first = makeTune(styles()[0], 11);
        const Tune second = makeTune(styles()[0], 12);
        add(QStringLiteral("b other.mid"), write(second));
        add(QStringLiteral("a tune.mid"), write(first));
        add(QStringLiteral("single.mid"), write(makeTune(styles()[1], 13)));
        add(QStringLiteral("a transposed.mid"), write(transposed(first, 3)));
        add(QStringLiteral("b slower.mid"), write(retimed(second, 192, 700000)));
        add(QStringLiteral("a changed.mid"), write(withNotesChanged(first, 0.1, 7)));
        catalogue.open()->execute(QStringLiteral("DELETE FROM \"tabSimilarity\""));
    }
    // Calls step once, at the first yield while the grouping's progress window is up.
    void whileGrouping(std::function<void(QWidget* progress)> step)
    {
        // Yields during the reading of the signatures pass without effect, because the grouping's
        // window is not up yet.
        toolkit.onDoEvents = [step, done = false]() mutable {
            if (done)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmSimilarGroups") && w->isVisible()) {
                    // Set before the step is called, so that a yield arriving while the step waits
                    // for events cannot start it a second time.
                    done = true;
                    step(w);
                    return;
                }
        };
    }
};

TEST_F(FindSimilarMusicTest, TheGroupsAreShownInTheFoundStateAfterTheSignaturesAreRead)
{
    addVersions();
    shell::frmtabData& w = openMainWindow();
    bool busy = false;
    bool commandOffered = true;
    whileGrouping([&](QWidget*) {
        busy = gbBusy && test::waitUntil([&] { return w.isMinimized(); });
        commandOffered = clickMenuItem(216);
    });
    toolkit.answerChoice(kSimilarMusic);
    toolkit.answerBox(answer::Yes); // read the files
    ASSERT_TRUE(clickMenuItem(216));
    toolkit.onDoEvents = nullptr;
    EXPECT_TRUE(toolkit.allAnswersUsed());
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList {
            QStringLiteral("6 records have no similarity signatures yet. Read the files that are present now?") });
    EXPECT_TRUE(busy);
    EXPECT_FALSE(commandOffered) << "the Edit menu is disabled while the music is compared";
    EXPECT_FALSE(gbBusy);
    EXPECT_TRUE(gbFindMode);
    // The signature of single.mid is stored too, although it belongs to no group: 6 rows for 5
    // records shown.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 6);
    EXPECT_EQ(shown(),
        (QStringList { "a changed.mid=1", "a transposed.mid=1", "a tune.mid=1", "b other.mid=2", "b slower.mid=2" }));
    EXPECT_EQ(
        window().recordPage().navigationCaption(), QStringLiteral(" Record: 1 of 5 found records, duplicate group 1"));

    // The threshold is the setting: at 100 only the versions with the very same
    // fragments stay together.
    settings.m_values[QStringLiteral("SimilarMinimum")] = QStringLiteral("100");
    // The first search stored the signatures, so this one asks nothing and needs just the answer
    // to the dialog.
    toolkit.clear();
    toolkit.answerChoice(kSimilarMusic);
    ASSERT_TRUE(clickMenuItem(216));
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join('|').toStdString();
    EXPECT_TRUE(toolkit.choiceRequests()
                    .value(0)
                    .choices.value(kSimilarMusic)
                    .description.contains(QStringLiteral("at least 100 % similar")));
    // a changed.mid drops out because some of its notes were altered. Transposing and retiming
    // leave the other versions a full match even at 100.
    EXPECT_EQ(shown(), (QStringList { "a transposed.mid=1", "a tune.mid=1", "b other.mid=2", "b slower.mid=2" }));
}

// A Cancel of the grouping, or the system ending the program during it, leaves the
// numbers of the last run and shows nothing more; the signatures read stay stored.
TEST_F(FindSimilarMusicTest, StoppingTheGroupingKeepsTheNumbersOfTheLastRun)
{
    addVersions();
    // 7 marks the numbers of an earlier run. A finished grouping would replace it, so six sevens
    // show that stopping came before any number was written.
    catalogue.open()->execute(QStringLiteral("UPDATE \"tabData\" SET \"DuplicateTitle\" = 7"));
    // 0 selects the pass that uses the Cancel button. It has to come first: its reading stores the
    // six signatures, so the second pass goes straight to the grouping without a question.
    for (const int reason : { 0, shell::closeReason::TaskManager }) {
        SCOPED_TRACE(reason);
        toolkit.clear();
        shell::frmtabData& w = openMainWindow();
        const int endsBefore = endProgramCalls();
        whileGrouping([&](QWidget* progress) {
            if (reason == 0)
                QMetaObject::invokeMethod(progress, "cancel");
            else
                EXPECT_TRUE(w.requestClose(reason));
        });
        toolkit.answerChoice(kSimilarMusic);
        if (reason == 0)
            toolkit.answerBox(answer::Yes); // read the files (the second time there are none)
        ASSERT_TRUE(clickMenuItem(216));
        toolkit.onDoEvents = nullptr;
        EXPECT_TRUE(toolkit.allAnswersUsed());
        // The first pass shows the question about reading and the second shows no box. Neither
        // reports the stop or a result.
        EXPECT_EQ(toolkit.boxes().size(), reason == 0 ? 1 : 0) << toolkit.boxTexts().join('|').toStdString();
        EXPECT_EQ(endProgramCalls() - endsBefore, reason == 0 ? 0 : 1);
        EXPECT_FALSE(gbBusy);
        EXPECT_FALSE(gbFindMode);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"DuplicateTitle\" = 7")), 6);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabSimilarity\"")), 6);
    }
}

} // namespace
