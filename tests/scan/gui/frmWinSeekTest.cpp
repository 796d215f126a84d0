/*
 * Drives the scan window through its own buttons over a small file tree and a temporary catalogue,
 * and checks what it shows when ready, walking and done. A click on cmdSearch runs the walk before
 * it returns, so the tests look into a running walk through toolkit.onDoEvents, which is called
 * between its steps. The two buttons change their meaning with the state: cmdSearch resets after a
 * walk, and cmdExit cancels during one. gsSearchPath must be set before load(), and form must be
 * set before the helpers that look inside it are used.
 */
#include "../FakeMainHost.h"
#include "../QtPrinters.h"
#include "../ScanTestTree.h"
#include "../TestMounts.h"

#include "platform/Globals.h"
#include "scan/ui/ScanCommands.h"
#include "scan/ui/frmWinSeek.h"
#include "support/FakeVolumeLabels.h"
#include "support/GuiWait.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"
#include "support/TextFitCheck.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

class frmWinSeekTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        tree.exampleTree();
        // The window takes its folder and volume from these globals; outside the tests
        // BrowseDialog and CheckVolume fill them.
        gsSearchPath = tree.root();
        gsDiskVolume = QStringLiteral("WINDOW");
        // The loading test repeats this rectangle to check that the form is centred over the main
        // window, so both must change together.
        mainWindow.setGeometry(200, 150, 800, 600);
        mainWindow.show();
        host.window = &mainWindow;
    }
    void TearDown() override
    {
        // After a test that closed the window the pointer is null and the delete does nothing.
        // Otherwise the window goes here, while the host it was built with still exists.
        delete form.data();
        resetGlobals();
    }

    // everyFile: show each file as it is catalogued, so that the steps can be followed.
    frmWinSeek* load(bool everyFile = true)
    {
        form = new frmWinSeek(host);
        if (everyFile)
            form->setDisplayInterval(0);
        form->show();
        return form;
    }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The name must exist in the form: findChild gives null for an unknown one, and the text is
    // read from the result at once.
    QString label(const char* name) const { return form->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QProgressBar* progress() const { return form->findChild<QProgressBar*>(QStringLiteral("prgSeek")); }
    QAbstractItemModel* foundList() const
    {
        return form->findChild<QListView*>(QStringLiteral("lstFoundFiles"))->model();
    }
    // A failed ASSERT leaves only this helper, and the test that called it runs on.
    void click(const char* name)
    {
        QPushButton* b = button(name);
        ASSERT_TRUE(b);
        // QPushButton::click() does nothing on a disabled button, so without this check a test
        // would go on as if the button had been pressed.
        ASSERT_TRUE(b->isEnabled());
        b->click();
    }

    TempCatalogue catalogue;
    ScanTestTree tree;
    ScriptedToolkit toolkit;
    FakeMainHost host { catalogue.path() };
    QWidget mainWindow;
    // Exit makes the window delete itself; the QPointer then turns null, which tests wait for and
    // TearDown relies on.
    QPointer<frmWinSeek> form;
};

TEST_F(frmWinSeekTest, LoadingShowsTheReadyStateAndMakesTheMainWindowBusy)
{
    load();

    EXPECT_EQ(form->objectName(), QStringLiteral("frmWinSeek"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searchpath ") + tree.root());
    EXPECT_EQ(form->state(), frmWinSeek::State::Ready);
    EXPECT_EQ(button("cmdSearch")->text(), QStringLiteral("&Search"));
    EXPECT_TRUE(button("cmdSearch")->isDefault());
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(label("lblfound"), QString());
    EXPECT_EQ(label("lblCount"), QString());
    EXPECT_EQ(progress()->value(), 0);
    // isVisibleTo() tells whether the control would show along with the form, so a hidden form
    // cannot make this check pass by itself.
    EXPECT_FALSE(form->findChild<QListView*>(QStringLiteral("lstFoundFiles"))->isVisibleTo(form));
    // These controls have to exist although they are hidden: the walk fills dirList and filList,
    // which the search test reads.
    for (const char* hidden : { "dirList", "filList", "drvList", "txtSearchSpec" }) {
        QWidget* control = form->findChild<QWidget*>(QString::fromLatin1(hidden));
        ASSERT_TRUE(control) << hidden;
        EXPECT_FALSE(control->isVisibleTo(form)) << hidden;
    }
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal limits mean that the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(gbBusy);
    EXPECT_EQ(host.calls, QStringList({ "setBusy(true)" }));
    const QPoint offset = form->frameGeometry().center() - QRect(200, 150, 800, 600).center();
    EXPECT_LE(std::abs(offset.x()), 3) << offset.x(); // twips rounding
    EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
}

TEST_F(frmWinSeekTest, SearchWalksTheTreeShowingProgressAndEndsDone)
{
    load();
    // Watches the model's signals while rows are inserted and aborts on an inconsistency, so it
    // has to exist before the search starts.
    QAbstractItemModelTester tester(foundList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList seen;
    toolkit.onDoEvents = [&] {
        // The first arg() fills %1 to %5 in one pass, and the two that follow take the lowest
        // places left, %6 and %7. The loop below splits each step at the bars again: part 0 is the
        // caption, part 4 the file.
        seen << QStringLiteral("%1|%2|%3|%4|%5|%6/%7")
                    .arg(form->windowTitle(), button("cmdSearch")->text(), button("cmdExit")->text(), label("lblCount"),
                        label("lblFoundFiles"))
                    .arg(progress()->value())
                    .arg(progress()->maximum());
        EXPECT_EQ(form->state(), frmWinSeek::State::Walking);
    };

    click("cmdSearch");

    const QString r = tree.root();
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("Searchpath %1|&Search|&Cancel|||0/1").arg(r)); // entering the search folder
    // The folder listing reads A, B, but the walk takes it from its end, so B comes first.
    // Entering a folder changes the caption before any file is shown.
    EXPECT_EQ(seen[1], QStringLiteral("...searching %1/B|&Search|&Cancel|||0/1").arg(r));
    // B holds a single file, hence 1/1. The visible count starts with a space.
    EXPECT_EQ(seen[2], QStringLiteral("...searching %1/B|&Search|&Cancel| 1|%1/B/b.mid|1/1").arg(r));
    // The caption names the folder of the file shown: the search folder's own files come last.
    EXPECT_EQ(seen.last(), QStringLiteral("...searching %1|&Search|&Cancel| 4|%1/r.mid|1/1").arg(r));
    for (const QString& step : seen) {
        const QStringList parts = step.split(QLatin1Char('|'));
        // Steps before the first file show no name, so there is nothing to compare with the
        // caption.
        if (!parts[4].trimmed().isEmpty()) {
            EXPECT_EQ(parts[0], QStringLiteral("...searching ") + QFileInfo(parts[4]).path()) << step.toStdString();
        }
    }
    EXPECT_EQ(form->state(), frmWinSeek::State::Done);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searching done"));
    EXPECT_EQ(button("cmdSearch")->text(), QStringLiteral("&Reset"));
    // A button has the focus only in an active window, and the window system need not activate the
    // form during a test.
    EXPECT_TRUE(button("cmdSearch")->hasFocus() || !form->isActiveWindow());
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(label("lblfound"), QStringLiteral("Files"));
    EXPECT_EQ(label("lblCount"), QStringLiteral(" 4"));
    EXPECT_EQ(label("lblSummary"), QStringLiteral("4 added, 0 already catalogued, 0 failed"));
    ASSERT_EQ(foundList()->rowCount(), 4);
    EXPECT_EQ(foundList()->index(0, 0).data().toString(), tree.path("B/b.mid"));
    EXPECT_EQ(host.records().size(), 4);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // The hidden listing is back on the search folder once the walk below it returned.
    const auto items = [&](const char* name) {
        QStringList texts;
        auto* list = form->findChild<QListWidget*>(QString::fromLatin1(name));
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    };
    EXPECT_EQ(items("dirList"), QStringList({ tree.path("A"), tree.path("B") }));
    EXPECT_EQ(items("filList"), QStringList({ "r.mid" }));
}

// A screen reader reads the name, which says what the label is for, and the
// description, which is what it shows now.
TEST_F(frmWinSeekTest, TheCountAndTheFileReachAScreenReaderBesideTheirNames)
{
    load();
    const auto accessible = [&](const char* name, QAccessible::Text text) {
        QWidget* control = form->findChild<QLabel*>(QString::fromLatin1(name));
        return QAccessible::queryAccessibleInterface(control)->text(text);
    };
    QStringList described;
    // Collected at each step, because the last check must show that the description follows the
    // walk and is not just set at its end.
    toolkit.onDoEvents = [&] { described << accessible("lblFoundFiles", QAccessible::Description); };
    click("cmdSearch");
    EXPECT_EQ(accessible("lblCount", QAccessible::Name), QStringLiteral("Files found"));
    // The description leaves out the space that the visible text " 4" starts with.
    EXPECT_EQ(accessible("lblCount", QAccessible::Description), QStringLiteral("4"));
    EXPECT_EQ(accessible("lblFoundFiles", QAccessible::Name), QStringLiteral("File being catalogued"));
    EXPECT_EQ(accessible("lblFoundFiles", QAccessible::Description), tree.path("r.mid"));
    EXPECT_TRUE(described.contains(tree.path("B/b.mid")));
}

TEST_F(frmWinSeekTest, NoTextIsCutBeforeOrAfterAWalk)
{
    load();
    // Checked in both states, since a walk changes the button texts and fills labels that are
    // empty after loading.
    EXPECT_EQ(test::clippedTexts(form), QStringList());
    click("cmdSearch");
    EXPECT_EQ(test::clippedTexts(form), QStringList());
}

TEST_F(frmWinSeekTest, ShowingFilesAtIntervalsStillEndsWithTheLastFileAndTheFullCount)
{
    // With the four files of the example tree this makes 204. The numbers are padded to three
    // digits, so the order by name is the order by number and 000.mid comes first.
    for (int i = 0; i < 200; ++i)
        tree.file(QStringLiteral("B/many/%1.mid").arg(i, 3, 10, QLatin1Char('0')));
    // Keeps the form's own display interval, under which not every file need be shown.
    load(false);
    QStringList shown;
    toolkit.onDoEvents = [&] {
        // Calls that show the same text again are left out, so shown lists the different texts in
        // turn. The first is the empty label on entering the folders, which puts the first file at
        // index 1.
        if (shown.isEmpty() || shown.last() != label("lblFoundFiles"))
            shown << label("lblFoundFiles");
    };

    click("cmdSearch");

    EXPECT_EQ(label("lblFoundFiles"), tree.path("r.mid"));
    EXPECT_EQ(label("lblCount"), QStringLiteral(" 204"));
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(foundList()->rowCount(), 204);
    EXPECT_EQ(shown.value(1), tree.path("B/many/000.mid")); // the first file at once
    EXPECT_EQ(host.records().size(), 204);
}

TEST_F(frmWinSeekTest, CancelIsAcknowledgedAndTheWalkEndsDone)
{
    tree.file(QStringLiteral("B/B1/x1.mid"));
    tree.file(QStringLiteral("B/B1/x2.mid"));
    // Folders are taken from the end of the listing, so B1 comes before B0, and B0 is still ahead
    // when Cancel is clicked.
    tree.file(QStringLiteral("B/B0/never.mid"));
    load();
    QString titleAfterCancel;
    toolkit.onDoEvents = [&] {
        // The title is empty only until the click, so Cancel is pressed once even if a later call
        // still finds x1.mid shown.
        if (label("lblFoundFiles") == tree.path("B/B1/x1.mid") && titleAfterCancel.isEmpty()) {
            click("cmdExit"); // "&Cancel"
            titleAfterCancel = form->windowTitle();
        }
    };

    click("cmdSearch");

    EXPECT_EQ(titleAfterCancel, QStringLiteral("Cancel acknowledged"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searching done"));
    EXPECT_EQ(form->state(), frmWinSeek::State::Done);
    // Cancel keeps the walk out of further folders, but the folders it is already in are finished:
    // x2.mid beside x1.mid, then b.mid in B and r.mid in the search folder. B0 and A are not
    // entered.
    EXPECT_EQ(host.records(),
        QStringList({ tree.path("B/B1/x1.mid") + "|WINDOW", tree.path("B/B1/x2.mid") + "|WINDOW",
            tree.path("B/b.mid") + "|WINDOW", tree.path("r.mid") + "|WINDOW" }));
    EXPECT_TRUE(form->isVisible()); // Cancel does not close the window
}

TEST_F(frmWinSeekTest, ASecondSearchWhileWalkingIsIgnored)
{
    load();
    int clicks = 0;
    toolkit.onDoEvents = [&] {
        // True on the fourth call only, when B/b.mid has already been shown. The button is still
        // enabled then, as click() asserts, so the form itself has to ignore the press; a second
        // walk inside the first would raise the count above 4.
        if (clicks++ == 3)
            click("cmdSearch");
    };

    click("cmdSearch");

    EXPECT_EQ(form->run().found().size(), 4);
    EXPECT_EQ(label("lblCount"), QStringLiteral(" 4"));
    EXPECT_EQ(form->state(), frmWinSeek::State::Done);
}

TEST_F(frmWinSeekTest, TheCloseBoxAndEscapeAreRefusedBeforeDuringAndAfterAWalk)
{
    load();
    const auto refused = [&](const char* when) {
        // close() gives false when the window refuses the close event.
        EXPECT_FALSE(form->close()) << when;
        QTest::keyClick(form, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << when;
        EXPECT_TRUE(gbBusy) << when;
    };
    refused("before");
    bool during = false;
    toolkit.onDoEvents = [&] {
        if (!during) {
            // Set before the check runs, so a further call of this hook during the key press
            // cannot start it again.
            during = true;
            refused("during");
        }
    };
    click("cmdSearch");
    toolkit.onDoEvents = nullptr;
    refused("after");

    EXPECT_TRUE(during);
    EXPECT_EQ(host.records().size(), 4);
    // The main window is released by setBusy(false) on unloading; that it is missing shows that
    // nothing was unloaded.
    EXPECT_EQ(host.calls, QStringList({ "setBusy(true)" }));
}

TEST_F(frmWinSeekTest, ResetMakesItReadyAndASecondWalkAddsNothingAndShowsNothing)
{
    load();
    QAbstractItemModelTester tester(foundList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    click("cmdSearch");

    click("cmdSearch"); // "&Reset"

    EXPECT_EQ(form->state(), frmWinSeek::State::Ready);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searchpath ") + tree.root());
    // Reset writes a single space into these labels, whereas loading leaves them empty.
    EXPECT_EQ(label("lblCount"), QStringLiteral(" "));
    EXPECT_EQ(label("lblFoundFiles"), QStringLiteral(" "));
    EXPECT_EQ(label("lblfound"), QStringLiteral(" "));
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("lblSummary"))->isVisibleTo(form));
    EXPECT_EQ(button("cmdSearch")->text(), QStringLiteral("&Search"));
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(foundList()->rowCount(), 0);
    EXPECT_FALSE(gbRunning);

    click("cmdSearch");

    EXPECT_EQ(form->state(), frmWinSeek::State::Done);
    // The label counts the files found, not those added: the second walk meets the same 4 files,
    // and all of them are duplicates of the first walk's records.
    EXPECT_EQ(label("lblCount"), QStringLiteral(" 4"));
    EXPECT_EQ(form->run().counts().duplicates, 4);
    EXPECT_EQ(label("lblSummary"), QStringLiteral("0 added, 4 already catalogued, 0 failed"));
    EXPECT_EQ(host.records().size(), 4);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(frmWinSeekTest, ExitRefreshesTheMainWindowThenUnloads)
{
    load();
    click("cmdSearch");

    click("cmdExit");
    // The window is not deleted within the click, so the test lets events run until the pointer
    // turns null.
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));

    // The main window refreshes its data while it is still marked busy and is released last.
    EXPECT_EQ(host.calls, QStringList({ "setBusy(true)", "p_RefreshData", "p_CheckDataForm", "setBusy(false)" }));
    EXPECT_FALSE(gbBusy);
    EXPECT_EQ(host.dattabData().recordset()->editMode(), 0);
}

TEST_F(frmWinSeekTest, ExitInReadyClosesTooAndAnEmptyFolderGoesStraightToDone)
{
    ScanTestTree empty;
    // load() reads this for the caption, so the empty tree has to replace the fixture's folder
    // before it.
    gsSearchPath = empty.root();
    load();

    click("cmdSearch");

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searching done"));
    // No file was shown, so the count keeps its empty text from loading; the heading "Files" is
    // set all the same.
    EXPECT_EQ(label("lblCount"), QString());
    EXPECT_EQ(label("lblfound"), QStringLiteral("Files"));

    // Brings the form from done back to ready, the state in which Exit is to be tried.
    click("cmdSearch"); // reset
    click("cmdExit");
    EXPECT_TRUE(test::waitUntil([&] { return form.isNull(); }));
    EXPECT_FALSE(gbBusy);
}

TEST_F(frmWinSeekTest, FoldersOnAnotherVolumeAreCountedInTheWindowUntilReset)
{
    // Local to the test, so the folders are unmounted before the fixture deletes its tree; a
    // folder cannot be removed while something is mounted on it.
    test::TestMounts mounts;
    if (!mounts.mountTmpfs(tree.path("A/mounted")) || !mounts.mountTmpfs(tree.path("B/mounted")))
        GTEST_SKIP() << "needs root and a working mount (tmpfs) to test mounted folders";
    load();
    QLabel* otherVolumes = form->findChild<QLabel*>(QStringLiteral("lblOtherVolumes"));
    ASSERT_TRUE(otherVolumes);
    EXPECT_FALSE(otherVolumes->isVisibleTo(form));

    click("cmdSearch");
    ASSERT_TRUE(test::waitUntil([&] { return form->state() == frmWinSeek::State::Done; }));

    EXPECT_TRUE(otherVolumes->isVisibleTo(form));
    // One for A/mounted and one for B/mounted. The example tree's own 4 files are counted as
    // usual.
    EXPECT_EQ(otherVolumes->text(), QStringLiteral("Folders on another volume, left out: 2"));
    EXPECT_EQ(label("lblCount"), QStringLiteral(" 4"));
    EXPECT_EQ(label("lblSummary"),
        QStringLiteral("4 added, 0 already catalogued, 0 failed, 2 folders on another volume left out"));
    click("cmdSearch"); // "&Reset"
    EXPECT_FALSE(otherVolumes->isVisibleTo(form));
}

TEST_F(frmWinSeekTest, ASearchFolderThatIsGoneIsReportedAndTheWindowStaysReady)
{
    // A folder that does not exist is accepted on loading, and the error comes only with the click
    // on Search.
    gsSearchPath = tree.path("gone");
    load();

    click("cmdSearch");

    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "No such file or directory( frmWinSeek.cmdSearch_Click)" }));
    EXPECT_EQ(form->state(), frmWinSeek::State::Ready);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searchpath ") + tree.path("gone"));
    EXPECT_EQ(button("cmdSearch")->text(), QStringLiteral("&Search"));
    // After a failed start cmdExit must not be left as "&Cancel", since there is no walk to
    // cancel.
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("E&xit"));
}

TEST_F(frmWinSeekTest, TheScanCommandOpensTheWindowOnlyForALabelledFolder)
{
    test::FakeVolumeLabels labels;
    // The label belongs to the root of the tree and covers the folder A below it.
    labels.addVolume(tree.root(), QStringLiteral("CMD"));
    // Looks for the window by its object name among the application's top-level widgets, and gives
    // null when there is none.
    const auto scanWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("frmWinSeek"))
                return qobject_cast<frmWinSeek*>(widget);
        }
        return static_cast<frmWinSeek*>(nullptr);
    };

    toolkit.answerFolder(tree.path("A"));
    BrowseDialogAndScan(host);
    // Kept in form so that TearDown deletes the window if an assertion ends the test early.
    form = scanWindow();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Searchpath ") + tree.path("A"));
    EXPECT_EQ(gsDiskVolume, QStringLiteral("CMD"));
    // The first window has to be gone before the second command, or scanWindow() would find it and
    // the last check would say nothing about that command.
    delete form.data();

    // Knows no volume at all and answers from here on in place of labels, so the same folder A now
    // has no label.
    test::FakeVolumeLabels unlabelled;
    toolkit.answerFolder(tree.path("A"));
    BrowseDialogAndScan(host);
    EXPECT_FALSE(scanWindow());
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "There's no volume on disk, you must label it before you scan or save new records" }));
}

} // namespace
} // namespace sdx::scan
