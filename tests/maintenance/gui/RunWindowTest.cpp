/*
 * Drives the update and compare windows through the real main window. A test adds records first,
 * opens the main window, selects the songs by a find on the title, opens a run window by its menu
 * command and clicks its start button. The run happens inside that click and yields through
 * toolkit.onDoEvents, where the tests sample the window or act as the user. Results are then read
 * from the caption, the counts label, the log file and the fake launcher, which records viewer
 * starts instead of a viewer opening. Exit closes the run window and frees the main window again.
 */
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/ui/frmCompare.h"
#include "maintenance/ui/frmUpdate.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"
#include "support/FakeLauncher.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace sdx::maintenance {
namespace {

using records::RecordCommand;

// The real main window over a catalogue whose records point at files in the program
// folder; find mode selects the songs, and the commands open the run windows.
class RunWindowTest : public test::GuiMainWindowFixture
{
protected:
    void TearDown() override
    {
        // A run window left open is unloaded while the main window still exists.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // topLevelWidgets() returns its list by value, so deleting a window does not disturb
            // the loop over it.
            if (qobject_cast<RunWindow*>(top))
                delete top;
        }
        test::GuiMainWindowFixture::TearDown();
    }

    // Adds a record titled "Song " plus the name, which is what findTheSongs() searches for, and
    // returns the path stored in it. With present false the record points at a file that does not
    // exist. Call it before the find, so that the record is in the found set.
    QString song(const QString& name, bool present)
    {
        const QString path = catalogue.folder() + QLatin1Char('/') + name;
        if (present) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("plain words"); // read, measured 0, logged as no MIDI file
        }
        catalogue.addRecord({ { QStringLiteral("LongName"), path }, { QStringLiteral("Title"), "Song " + name },
            { QStringLiteral("Tempo"), 1 } });
        return path;
    }

    // Find mode as the user reaches it: the find button, "Song" typed into the title
    // box, the search button.
    void findTheSongs()
    {
        ASSERT_TRUE(clickToolbar(QStringLiteral("find")));
        records::RecordPage& page = window().recordPage();
        QLineEdit* title = page.txtFields(0);
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("Song"));
        ASSERT_TRUE(page.button(RecordCommand::Search)->isEnabled());
        page.button(RecordCommand::Search)->click();
        ASSERT_TRUE(gbFindMode);
    }

    // Opens a run window through its menu command and looks it up by object name among the visible
    // top-level widgets. It returns a value, so it cannot use ASSERT macros, which need a void
    // function; failures are added without stopping, and callers must check for null. A window of
    // the right name but another type also gives null, through qobject_cast.
    template <class Window> Window* openedWindow(int command, const char* name)
    {
        EXPECT_TRUE(clickMenuItem(command));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(name) && top->isVisible())
                return qobject_cast<Window*>(top);
        }
        ADD_FAILURE() << name << " did not open";
        return nullptr;
    }

    // Gives null when no such child exists; click() checks for that before use.
    static QPushButton* button(QWidget* w, const char* name)
    {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b);
        // A simulated click on a disabled button would do nothing, and the test would fail later
        // with a less clear cause.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Reduces the log to one prefix per line, so expectations need no date or path. Entries start
    // with a quotation mark, which stays in the result. The separator written on exit is an empty
    // line: "X:...\r\n\r\n" splits into three pieces, the last is dropped, and "X" and "" remain.
    // A log that cannot be opened gives an empty list.
    QStringList logLines() const
    {
        QFile f(logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast(); // behind the last line break
        for (QString& line : lines)
            line = line.section(QLatin1Char(':'), 0, 0); // the prefix without date and path
        return lines;
    }

    // The paths of the log's entries, in the order written.
    QStringList loggedPaths() const
    {
        QFile f(logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))) {
            // Searching for the comma together with the catalogue folder finds where the path
            // begins, even if commas occur earlier. Lines without a path, such as the separator,
            // give -1 and are skipped.
            const qsizetype at = line.indexOf(QStringLiteral(", ") + catalogue.folder());
            if (at >= 0)
                paths << line.mid(at + 2).chopped(1); // without the closing quote
        }
        return paths;
    }

    // Checks both directions of the busy state: while a run window is open the main window is
    // minimized with its toolbar and the listed menus disabled, and after closing all of that is
    // reversed. The minimized state is waited for because the window system may apply it later.
    void expectMainWindowBusy(bool busy)
    {
        EXPECT_EQ(gbBusy, busy);
        EXPECT_TRUE(test::waitUntil([&] { return window().isMinimized() == busy; }));
        EXPECT_EQ(window().toolbar().toolBar()->isEnabled(), !busy);
        for (int menu : { 100, 200, 400 })
            EXPECT_EQ(window().menus().menuEnabled(menu), !busy) << menu;
    }

    // Keeps the viewer starts with their arguments, so a test can count them.
    test::FakeLauncher launcher;
};

TEST_F(RunWindowTest, UpdateWindowRunsOverTheFoundSetAndShowsTheLogOnExit)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Other") } }); // not found by the example
    song(QStringLiteral("ONE.MID"), true);
    song(QStringLiteral("TWO.MID"), false);
    song(QStringLiteral("THREE.MID"), true);
    openMainWindow();
    findTheSongs();

    // The QPointer turns null when the window is deleted, which is how the tests see that Exit
    // really closed it.
    QPointer<frmUpdate> form = openedWindow<frmUpdate>(409, "frmUpdate");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Update Sonduvex32"));
    EXPECT_FALSE(form->isModal());
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(button(form, "cmdUpdate")->text(), QStringLiteral("Update"));
    EXPECT_EQ(button(form, "cmdCancelUpdate")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(button(form, "cmdUpdate")->parentWidget(), form->findChild<QGroupBox*>(QStringLiteral("fraUpdate")));
    // Each control that can take the focus needs a name for screen readers.
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }
    QProgressBar* progress = form->findChild<QProgressBar*>(QStringLiteral("prgUpdate"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->value(), 0);
    expectMainWindowBusy(true);

    QStringList seen;
    // Takes one sample per yield: caption, text of the second button, progress, and whether the
    // start button is enabled (1 or 0). The run is over when click() returns, so the samples are
    // complete by then.
    toolkit.onDoEvents = [&] {
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(form->windowTitle(), button(form, "cmdCancelUpdate")->text())
                    .arg(progress->value())
                    .arg(button(form, "cmdUpdate")->isEnabled());
    };
    click(button(form, "cmdUpdate"));

    // Three songs give three yields, numbered from 1; the record titled "Other" is not part of the
    // found set. The trailing 0 shows that a second run cannot be started during the first.
    EXPECT_EQ(seen,
        QStringList(
            { "updating 3 records|&Cancel|1|0", "updating 3 records|&Cancel|2|0", "updating 3 records|&Cancel|3|0" }));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("updating done"));
    EXPECT_EQ(button(form, "cmdCancelUpdate")->text(), QStringLiteral("E&xit"));
    // The bar goes back to 0 at the end but keeps its maximum of 3 from the run.
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_TRUE(button(form, "cmdUpdate")->isEnabled());
    // The entries follow the order ONE, TWO, THREE: the present files hold plain words and the
    // middle one is missing.
    EXPECT_EQ(logLines(),
        QStringList({ "\"UPDATE - MAYBE NO MIDIFILE", "\"UPDATE - FILE NOT FOUND", "\"UPDATE - MAYBE NO MIDIFILE" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The run walks the found set without moving the main window's own record.
    EXPECT_EQ(window().recordPage().dattabData().recordset()->absolutePosition(), 0);

    // The close box and Escape are refused; Exit closes.
    form->close();
    QTest::keyClick(form, Qt::Key_Escape);
    ASSERT_TRUE(form && form->isVisible());
    // The viewer waits for Exit; neither the finished run nor the refused closing starts it.
    EXPECT_TRUE(launcher.starts.isEmpty());
    click(button(form, "cmdCancelUpdate"));
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    expectMainWindowBusy(false);
    // Three entries and the separator that Exit adds.
    EXPECT_EQ(logLines().size(), 4);
    EXPECT_EQ(logLines().last(), QString()); // the separator
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].args, QStringList({ logFilePath() }));
    EXPECT_FALSE(gbLogWritten);
}

TEST_F(RunWindowTest, CancelOnTheSecondOfTenStopsWithTheDoneCaption)
{
    for (int i = 0; i < 10; ++i)
        song(QStringLiteral("S%1.MID").arg(i), false);
    openMainWindow();
    findTheSongs();
    QPointer<frmUpdate> form = openedWindow<frmUpdate>(409, "frmUpdate");
    ASSERT_TRUE(form);
    QProgressBar* progress = form->findChild<QProgressBar*>(QStringLiteral("prgUpdate"));
    QString titleAfterCancel;
    int progressAtCancel = -1;
    // Cancels from inside the run, at the yield after the second record. The empty caption string
    // serves as a marker that the cancel has not happened yet.
    toolkit.onDoEvents = [&] {
        if (progress->value() == 2 && titleAfterCancel.isEmpty()) {
            // A widget has focus only in the active window, so the check is waived where the
            // platform did not activate the form.
            EXPECT_TRUE(button(form, "cmdCancelUpdate")->hasFocus() || !form->isActiveWindow());
            click(button(form, "cmdCancelUpdate")); // "&Cancel"
            titleAfterCancel = form->windowTitle();
            progressAtCancel = progress->value();
        }
    };

    click(button(form, "cmdUpdate"));

    EXPECT_EQ(titleAfterCancel, QStringLiteral("updating done"));
    // The caption changes within the cancelling click, while the bar still shows 2; it is back at
    // 0 once the run has returned.
    EXPECT_EQ(progressAtCancel, 2);
    EXPECT_EQ(form->run().counts().done, 2);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("updating done"));
    // The record being handled at the cancel counts as visited, so two missing files are reported
    // and logged, and the other eight are left alone.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblUpdateCounts"))->text(),
        QStringLiteral("2 of 10 records visited: 0 rewritten, 2 files not found, 0 failed"));
    EXPECT_EQ(logLines().size(), 2);
}

// The separator and the viewer belong to closing the window, not to a run: two runs over one
// missing file give two entries, then a single empty line and one start.
TEST_F(RunWindowTest, TwoRunsInOneWindowThenOneSeparatorAndOneViewerStart)
{
    song(QStringLiteral("GONE.MID"), false);
    openMainWindow();
    findTheSongs();
    QPointer<frmUpdate> form = openedWindow<frmUpdate>(409, "frmUpdate");
    ASSERT_TRUE(form);

    click(button(form, "cmdUpdate"));
    click(button(form, "cmdUpdate"));
    click(button(form, "cmdCancelUpdate"));

    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    EXPECT_EQ(logLines(), QStringList({ "\"UPDATE - FILE NOT FOUND", "\"UPDATE - FILE NOT FOUND", "" }));
    EXPECT_EQ(launcher.starts.size(), 1);
}

TEST_F(RunWindowTest, CompareWindowLogsTheMissingFilesAndShowsTheLogOnExit)
{
    song(QStringLiteral("A.MID"), false);
    song(QStringLiteral("B.MID"), true);
    song(QStringLiteral("C.MID"), true);
    song(QStringLiteral("D.MID"), false);
    openMainWindow();
    findTheSongs();

    QPointer<frmCompare> form = openedWindow<frmCompare>(410, "frmCompare");
    ASSERT_TRUE(form);
    // The trailing space is part of the expected caption.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Compare Sonduvex32 "));
    EXPECT_EQ(button(form, "cmdCompare")->text(), QStringLiteral("C&ompare"));
    EXPECT_EQ(button(form, "cmdCancelCompare")->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(form->findChild<QGroupBox*>(QStringLiteral("fraCompare")));
    QProgressBar* progress = form->findChild<QProgressBar*>(QStringLiteral("prgCompare"));
    ASSERT_TRUE(progress);
    expectMainWindowBusy(true);
    QStringList titles;
    toolkit.onDoEvents = [&] { titles << form->windowTitle() + QLatin1Char('|') + QString::number(progress->value()); };

    click(button(form, "cmdCompare"));

    // All four records are visited, missing files included, so the bar counts to 4.
    EXPECT_EQ(titles,
        QStringList(
            { "comparing 4 records|1", "comparing 4 records|2", "comparing 4 records|3", "comparing 4 records|4" }));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("comparing done"));
    EXPECT_EQ(progress->value(), 0);
    // These two entries come from A.MID and D.MID. B.MID and C.MID are present with identical
    // contents and add nothing to the log.
    EXPECT_EQ(logLines(), QStringList({ "\"COMPARE - FILE NOT FOUND", "\"COMPARE - FILE NOT FOUND" }));

    click(button(form, "cmdCancelCompare"));
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    expectMainWindowBusy(false);
    EXPECT_EQ(logLines(), QStringList({ "\"COMPARE - FILE NOT FOUND", "\"COMPARE - FILE NOT FOUND", "" }));
    EXPECT_EQ(launcher.starts.size(), 1);
}

// With nothing logged, Exit must not create a log just for the separator, nor start a viewer on a
// file that does not exist.
TEST_F(RunWindowTest, CompareThatLogsNothingStartsNoViewer)
{
    song(QStringLiteral("HERE.MID"), true);
    openMainWindow();
    findTheSongs();
    QPointer<frmCompare> form = openedWindow<frmCompare>(410, "frmCompare");
    ASSERT_TRUE(form);

    click(button(form, "cmdCompare"));
    click(button(form, "cmdCancelCompare"));

    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_FALSE(gbBusy);
}

// During the run's yields the user works the main window's page, which stays usable
// while busy: the navigation bar, the grid of the list view, a label sort (which
// replaces the main window's set). Both runs still visit every found record exactly
// once, show no message, and end with the done caption and what they did; the main
// window's record stays where the user left it.
TEST_F(RunWindowTest, WhateverTheUserDoesOnThePageEveryFoundRecordIsVisitedOnce)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Other") } }); // not found by the example
    QStringList found;
    // Added out of title order, so that sorting by title really changes the set: E.MID comes first
    // before it and A.MID after it.
    for (const char* name : { "E.MID", "B.MID", "D.MID", "A.MID", "C.MID" })
        found << song(QString::fromLatin1(name), false); // every visit logs the path
    // loggedPaths() is sorted as well before the comparison. Equal sorted lists rule out both a
    // skipped record and one visited twice, while the visiting order is left open.
    std::sort(found.begin(), found.end());
    openMainWindow();
    findTheSongs();
    records::RecordPage& page = window().recordPage();
    const auto navigate = [&page](records::NavigationBar::Button which) {
        QTest::mouseClick(page.navigationBar()->button(which), Qt::LeftButton);
    };
    const auto sortByTitle = [&page] {
        QTest::mouseDClick(page.lblLabels(0), Qt::LeftButton);
        EXPECT_EQ(page.dattabData().recordset()->value(QStringLiteral("Title")).toString(),
            QStringLiteral("Song A.MID")); // the sorted set is the main window's now
    };

    // One thing the user does during a run. The action happens at the yield where the bar shows
    // atProgress, and endPosition counts from 0, so the last of five records is 4.
    struct Case
    {
        const char* name;
        int atProgress;
        std::function<void()> userDoes;
        int endPosition; // of the main window's record
    };
    // The cases share one page and follow each other. "next twice" expects 2 although "last"
    // before it ended at 4, so the position has to be back at 0 before the action. After a sort
    // the expected position is 0 too, even when the user had gone to the last record.
    const std::vector<Case> cases {
        { "nothing", 1, [] {}, 0 },
        { "first", 2, [&] { navigate(records::NavigationBar::First); }, 0 },
        { "last", 1, [&] { navigate(records::NavigationBar::Last); }, 4 },
        { "next twice", 1,
            [&] {
                navigate(records::NavigationBar::Next);
                navigate(records::NavigationBar::Next);
            },
            2 },
        { "down twice in the grid", 1,
            [&] {
                // The grid is on the second tab; going back to the first leaves the page as the
                // next case expects it.
                page.tabAnsicht()->setCurrentIndex(1);
                QTableView* grid = page.grdTable();
                ASSERT_TRUE(grid->isEnabled());
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Down);
                page.tabAnsicht()->setCurrentIndex(0);
            },
            2 },
        { "sort by the title label", 2, sortByTitle, 0 },
        { "last, then sort by the title label", 1,
            [&] {
                navigate(records::NavigationBar::Last);
                sortByTitle();
            },
            0 },
    };
    // What differs between the two windows: menu command, object names and final texts. This lets
    // the same cases run against both.
    struct Run
    {
        int command;
        const char* form;
        const char* start;
        const char* cancel;
        const char* progress;
        QString done;
        QString counts;
    };
    const std::vector<Run> runs {
        { 409, "frmUpdate", "cmdUpdate", "cmdCancelUpdate", "prgUpdate", QStringLiteral("updating done"),
            QStringLiteral("5 of 5 records visited: 0 rewritten, 5 files not found, 0 failed") },
        { 410, "frmCompare", "cmdCompare", "cmdCancelCompare", "prgCompare", QStringLiteral("comparing done"),
            QStringLiteral("5 of 5 records visited: 5 files not found") },
    };
    for (const Run& r : runs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.form) + ": " + c.name);
            // The log would otherwise still hold the paths of the previous case, and each record
            // would seem to be visited more than once.
            QFile::remove(logFilePath());
            // The common base class is enough here, as the controls are found by name.
            QPointer<RunWindow> form = openedWindow<RunWindow>(r.command, r.form);
            ASSERT_TRUE(form);
            QProgressBar* progress = form->findChild<QProgressBar*>(QString::fromLatin1(r.progress));
            bool done = false;
            toolkit.onDoEvents = [&] {
                if (!done && progress->value() == c.atProgress) {
                    // Set before the action, so that a yield caused by the action itself cannot
                    // repeat it.
                    done = true;
                    c.userDoes();
                }
            };

            click(button(form, r.start));

            EXPECT_TRUE(done);
            // The hook refers to the progress bar and to locals of this pass, so it is removed
            // before the window is closed.
            toolkit.onDoEvents = nullptr;
            EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxes().value(0).text.toStdString();
            // Starts the next case with a fresh toolkit, after the boxes have been checked.
            toolkit.clear();
            QStringList visited = loggedPaths();
            std::sort(visited.begin(), visited.end());
            EXPECT_EQ(visited, found);
            EXPECT_EQ(form->windowTitle(), r.done);
            EXPECT_EQ(button(form, r.cancel)->text(), QStringLiteral("E&xit"));
            // Takes the first label found, without a name, because the two windows name theirs
            // differently or not at all as far as this loop is concerned.
            QLabel* counts = form->findChild<QLabel*>();
            ASSERT_TRUE(counts);
            EXPECT_EQ(counts->text(), r.counts);
            EXPECT_EQ(page.dattabData().recordset()->absolutePosition(), c.endPosition);

            click(button(form, r.cancel));
            // Must be gone before the next case opens a window of the same name, which
            // openedWindow() could otherwise mistake for the new one.
            ASSERT_TRUE(test::waitUntil([&] { return form.isNull(); }));
            EXPECT_EQ(page.dattabData().recordset()->recordCount(), 5); // still the found set
        }
    }
}

// Another program deletes a found record the update run has not reached yet: the run
// passes it over without a message, rewrites the others and says so.
TEST_F(RunWindowTest, ARecordDeletedDuringTheRunIsPassedOverAndCounted)
{
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        // Passing false just avoids the plain words; a real MIDI file is written to the same path
        // below, so that the run can rewrite the record.
        const QString path = song(QStringLiteral("S%1.MID").arg(i), false);
        test::TrackBuilder track;
        // The note is ended by bytes without a status byte: under running status, 60 and 0 are a
        // note-on with velocity 0 after 480 ticks.
        track.tempo(0, 500000).noteOn(0, 60).raw(480, { 60, 0 }).end();
        const test::Bytes bytes = test::smf(0, 480, { track });
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        paths << path;
    }
    openMainWindow();
    findTheSongs();
    QPointer<frmUpdate> form = openedWindow<frmUpdate>(409, "frmUpdate");
    ASSERT_TRUE(form);
    QProgressBar* progress = form->findChild<QProgressBar*>(QStringLiteral("prgUpdate"));
    // Each record committed before the yield after it: the other program deletes here
    // on the run's own thread, and would otherwise wait for the run's commit for ever.
    form->run().setBatchRecords(1);
    // Acts once, after the first record. The third record is deleted through a separate
    // connection, so it is still ahead of the run and the second lies between them.
    toolkit.onDoEvents = [&] {
        if (progress->value() != 1)
            return;
        const std::shared_ptr<catalogue::Database> other = catalogue.open();
        QSqlQuery query(other->connection());
        ASSERT_TRUE(query.prepare(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" = ?")));
        query.addBindValue(paths[2]);
        ASSERT_TRUE(query.exec());
    };

    click(button(form, "cmdUpdate"));

    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxes().value(0).text.toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("updating done"));
    EXPECT_EQ(form->run().counts().rewritten, 3);
    // The deleted record counts as visited: 3 rewritten and 1 deleted make up the 4.
    EXPECT_EQ(form->findChild<QLabel*>()->text(),
        QStringLiteral("4 of 4 records visited: 3 rewritten, 0 files not found, 0 failed, 1 deleted meanwhile"));
    // A deleted record is reported in the counts alone; it gets no log entry, and with no other
    // entries there is no log file.
    EXPECT_FALSE(QFile::exists(logFilePath()));
}

} // namespace
} // namespace sdx::maintenance
