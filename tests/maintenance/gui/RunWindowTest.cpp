/*
 * Drives the update and compare windows from the real main window and checks captions, progress,
 * the log file, the viewer start and the locking of the main window. The tests add their records
 * first, then open the main window, enter find mode and open the run window by its menu command. A
 * run takes place inside the click on its start button, so the toolkit's onDoEvents hook is used
 * to look into a run in progress. Exit deletes the window, which shows as a QPointer turning null.
 */
#include "catalogue/RecordSource.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/ui/frmCompare.h"
#include "maintenance/ui/frmUpdate.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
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
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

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
            // The loop walks its own copy of the window list, so deleting a window does not change
            // the list under it.
            if (qobject_cast<RunWindow*>(top))
                delete top;
        }
        test::GuiMainWindowFixture::TearDown();
    }

    // Adds one record whose title starts with "Song", the word that findTheSongs() types. The file
    // is written only when present is true; otherwise the record points at a path where nothing
    // exists, and a run logs it as not found.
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
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(clickToolbar(QStringLiteral("find")));
        records::RecordPage& page = window().recordPage();
        QLineEdit* title = page.txtFields(0);
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("Song"));
        ASSERT_TRUE(page.button(RecordCommand::Search)->isEnabled());
        page.button(RecordCommand::Search)->click();
        ASSERT_TRUE(gbFindMode);
    }

    // The window must be visible by the time clickMenuItem() returns, since the top-level widgets
    // are searched once, without waiting. The result is null when no visible window has the name
    // or when it is of another type, so callers assert it.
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

    static QPushButton* button(QWidget* w, const char* name)
    {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Checked before the click, because clicking a disabled button would do nothing and the test
    // would fail later, at a less telling place.
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Gives one entry per log line, cut at its first colon. "a:b" and an empty separator line are
    // "a:b\r\n\r\n" in the file: that splits into "a:b", "" and "", loses the last one and ends as
    // "a" and "". A missing log file gives an empty list.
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

    // Busy means the global flag set, the window minimized, and the toolbar and three menus
    // disabled; not busy must reverse all of it. Only the minimized state is polled, as the window
    // system may apply it with a delay.
    void expectMainWindowBusy(bool busy)
    {
        EXPECT_EQ(gbBusy, busy);
        EXPECT_TRUE(test::waitUntil([&] { return window().isMinimized() == busy; }));
        EXPECT_EQ(window().toolbar().toolBar()->isEnabled(), !busy);
        for (int menu : { 100, 200, 400 })
            EXPECT_EQ(window().menus().menuEnabled(menu), !busy) << menu;
    }

    test::FakeLauncher launcher;
};

// Three of the four records match the search, so the captions speak of 3 records. ONE and THREE
// exist but hold plain text, and TWO has no file, which gives three log lines in record order.
TEST_F(RunWindowTest, UpdateWindowRunsOverTheFoundSetAndShowsTheLogOnExit)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Other") } }); // not found by the example
    song(QStringLiteral("ONE.MID"), true);
    song(QStringLiteral("TWO.MID"), false);
    song(QStringLiteral("THREE.MID"), true);
    openMainWindow();
    findTheSongs();

    // The QPointer turns null when the window is deleted, which the wait after Exit relies on.
    QPointer<frmUpdate> form = openedWindow<frmUpdate>(409, "frmUpdate");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Update Sonduvex32"));
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(button(form, "cmdUpdate")->text(), QStringLiteral("Update"));
    EXPECT_EQ(button(form, "cmdCancelUpdate")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(button(form, "cmdUpdate")->parentWidget(), form->findChild<QGroupBox*>(QStringLiteral("fraUpdate")));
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
    // Called once per record, after the bar has moved on: "updating 3 records|&Cancel|2|0" is the
    // second record, with the exit button renamed and the update button disabled.
    toolkit.onDoEvents = [&] {
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(form->windowTitle(), button(form, "cmdCancelUpdate")->text())
                    .arg(progress->value())
                    .arg(button(form, "cmdUpdate")->isEnabled());
    };
    click(button(form, "cmdUpdate"));

    EXPECT_EQ(seen,
        QStringList(
            { "updating 3 records|&Cancel|1|0", "updating 3 records|&Cancel|2|0", "updating 3 records|&Cancel|3|0" }));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("updating done"));
    EXPECT_EQ(button(form, "cmdCancelUpdate")->text(), QStringLiteral("E&xit"));
    // The bar returns to 0 after the run but keeps the number of records as its maximum.
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_TRUE(button(form, "cmdUpdate")->isEnabled());
    EXPECT_EQ(logLines(),
        QStringList({ "\"UPDATE - MAYBE NO MIDIFILE", "\"UPDATE - FILE NOT FOUND", "\"UPDATE - MAYBE NO MIDIFILE" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The page still stands on the first record, although the run went through three.
    EXPECT_EQ(window().recordPage().dattabData().recordset()->absolutePosition(), 0);

    // The close box and Escape are refused; Exit closes.
    form->close();
    QTest::keyClick(form, Qt::Key_Escape);
    // The QPointer rules out that the window was deleted, isVisible() that it was hidden.
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(launcher.starts.isEmpty());
    click(button(form, "cmdCancelUpdate"));
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    expectMainWindowBusy(false);
    EXPECT_EQ(logLines().size(), 4);
    EXPECT_EQ(logLines().last(), QString()); // the separator
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].args, QStringList({ logFilePath() }));
    EXPECT_FALSE(gbLogWritten);
}

// All ten files are missing, so each record handled adds one log line; two lines at the end prove
// that the run stopped at the second record.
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
    // Called from within the run that the outer click started, so Cancel is pressed in the middle
    // of it. Once titleAfterCancel is filled, the condition no longer holds and Cancel is not
    // pressed again.
    toolkit.onDoEvents = [&] {
        if (progress->value() == 2 && titleAfterCancel.isEmpty()) {
            // A button has the focus only in the active window, so the focus is not demanded where
            // the window is inactive.
            EXPECT_TRUE(button(form, "cmdCancelUpdate")->hasFocus() || !form->isActiveWindow());
            click(button(form, "cmdCancelUpdate")); // "&Cancel"
            titleAfterCancel = form->windowTitle();
            progressAtCancel = progress->value();
        }
    };

    click(button(form, "cmdUpdate"));

    EXPECT_EQ(titleAfterCancel, QStringLiteral("updating done"));
    // Right after Cancel the bar still shows 2; it is back at 0 once the outer click has returned.
    EXPECT_EQ(progressAtCancel, 2);
    EXPECT_EQ(form->run().counts().done, 2);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("updating done"));
    EXPECT_EQ(logLines().size(), 2);
}

// The log grows with each run, while the separator and the viewer start belong to closing the
// window. One missing file and two runs give two lines, one separator and one start.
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

// B and C exist and leave no line, although the same plain text makes an update log them. Only the
// missing A and D are logged, one line each.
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

    EXPECT_EQ(titles,
        QStringList(
            { "comparing 4 records|1", "comparing 4 records|2", "comparing 4 records|3", "comparing 4 records|4" }));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("comparing done"));
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(logLines(), QStringList({ "\"COMPARE - FILE NOT FOUND", "\"COMPARE - FILE NOT FOUND" }));

    click(button(form, "cmdCancelCompare"));
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    expectMainWindowBusy(false);
    EXPECT_EQ(logLines(), QStringList({ "\"COMPARE - FILE NOT FOUND", "\"COMPARE - FILE NOT FOUND", "" }));
    EXPECT_EQ(launcher.starts.size(), 1);
}

// The separator and the viewer start depend on something having been logged. Here Exit leaves no
// log file behind at all, and still ends the busy state.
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

} // namespace
} // namespace sdx::maintenance
