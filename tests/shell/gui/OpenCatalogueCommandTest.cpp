/*
 * Drives the main window's command for opening another catalogue and checks the settings, the data
 * objects and the record page after a choice, a cancel, an unusable file and an edit in progress.
 * SetUp leaves one record in the shown catalogue and two in the other, so a count or a title tells
 * which of them is on screen. Dialogs and message boxes are answered by script: a test queues the
 * answers on toolkit before it starts the command, then checks what toolkit recorded.
 */
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainMenus.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;

class OpenCatalogueCommand : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Old one") } });
        other = catalogue.folder() + QStringLiteral("/Other.mdb");
        catalogue::Database::createEmpty(other);
        // Each pass opens the file anew and stores one complete row. "New one" goes in first and
        // is the title the tests expect on the page after the switch.
        for (const char* title : { "New one", "New two" }) {
            auto rs = catalogue::Recordset::open(catalogue::Database::open(other), QStringLiteral("tabData"));
            rs->addNew();
            // The title becomes part of the path, so the two rows differ in it: "/other/New
            // one.mid" and "/other/New two.mid".
            rs->setValue(QStringLiteral("LongName"), QStringLiteral("/other/%1.mid").arg(QLatin1String(title)));
            rs->setValue(QStringLiteral("DiskVolume"), QStringLiteral("OTHERVOL"));
            rs->setValue(QStringLiteral("Title"), QString::fromLatin1(title));
            rs->update();
        }
    }

    // File → Open catalogue… as the user reaches it: Alt+F, then O in the open menu.
    void chooseFromTheFileMenu()
    {
        // ASSERT_ macros return without a value, so this helper has to stay void.
        QMenu* file = window().menus().menu(100);
        ASSERT_NE(file, nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        // The O key is meant for the open menu, so it is sent only once the menu is visible.
        ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
        QTest::keyClick(file, Qt::Key_O);
        ASSERT_TRUE(waitUntil([&] { return !file->isVisible(); }));
    }

    QString shownTitle() { return window().recordPage().txtFields(0)->text(); }
    int shownCount() { return window().recordPage().recordset()->recordCount(); }

    QString other;
};

TEST_F(OpenCatalogueCommand, AnotherCatalogueIsShownAndRemembered)
{
    openMainWindow();
    ASSERT_EQ(shownTitle(), QStringLiteral("Old one"));
    // The answer has to be waiting before the keys are sent, because the dialog is asked for while
    // the command runs.
    toolkit.answerOpen({ 0, other });
    chooseFromTheFileMenu();

    // Fatal on purpose: the next line takes element 0.
    ASSERT_EQ(toolkit.openRequests().size(), 1);
    const FileDialogRequest& request = toolkit.openRequests()[0];
    EXPECT_EQ(request.title, QStringLiteral("Sonduvex Open database"));
    EXPECT_EQ(request.filter, QStringLiteral("Access DBs (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*"));
    EXPECT_EQ(request.defaultExt, QStringLiteral(".MDB"));
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.fileName, catalogue.path()) << "preset with the catalogue shown";

    EXPECT_EQ(settings.value(key::DatabaseName, {}), other);
    // The page has data objects of its own for styles and classes beside the window's main one.
    // All three have to name the new file, or lists from the old catalogue would stand beside
    // records of the new one.
    EXPECT_EQ(window().dattabData().databaseName(), other);
    EXPECT_EQ(window().recordPage().dattabStyle().databaseName(), other);
    EXPECT_EQ(window().recordPage().dattabClass().databaseName(), other);
    EXPECT_EQ(shownCount(), 2);
    EXPECT_EQ(shownTitle(), QStringLiteral("New one"));
    EXPECT_EQ(window().recordPage().navigationCaption(), QStringLiteral(" Record: 1 of 2"));
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join('|').toStdString();
}

// In the found state the new catalogue is shown whole, and find mode has ended.
TEST_F(OpenCatalogueCommand, FromTheFoundStateFindModeEnds)
{
    shell::frmtabData& w = openMainWindow();
    // The pattern fits "Old one" but neither "New one" nor "New two". Were the filter carried over
    // to the new catalogue, the count below would be 0 instead of 2.
    w.showFoundRecords(QStringLiteral("[Title] like 'Old*'"), QStringLiteral("Title"));
    ASSERT_TRUE(gbFindMode);
    toolkit.answerOpen({ 0, other });
    ASSERT_TRUE(clickMenuItem(105));
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    EXPECT_EQ(shownCount(), 2);
    EXPECT_EQ(w.recordPage().navigationCaption(), QStringLiteral(" Record: 1 of 2"));
}

TEST_F(OpenCatalogueCommand, CancelChangesNothing)
{
    shell::frmtabData& w = openMainWindow();
    toolkit.answerOpenCancel();
    chooseFromTheFileMenu();
    // Shows that the dialog was really reached, so the unchanged state below comes from the cancel
    // and not from a command that never ran.
    EXPECT_EQ(toolkit.openRequests().size(), 1);
    EXPECT_EQ(settings.value(key::DatabaseName, {}), catalogue.path());
    EXPECT_EQ(w.dattabData().databaseName(), catalogue.path());
    EXPECT_EQ(shownTitle(), QStringLiteral("Old one"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// Files that are no catalogue, or cannot be opened, are reported; the window stays on
// its catalogue and the setting keeps it.
TEST_F(OpenCatalogueCommand, AFileThatIsNoCatalogueIsReportedAndTheOldOneStays)
{
    const QString text = catalogue.folder() + QStringLiteral("/notes.mdb");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a catalogue at all, only some text\n");
    f.close();
    const QString tableless = catalogue.folder() + QStringLiteral("/empty.mdb");
    // The temporary QFile creates the file and closes it again at the end of the statement,
    // leaving zero bytes.
    QFile(tableless).open(QIODevice::WriteOnly); // an empty file
    // Only the path is made here; no file is created for it.
    const QString gone = catalogue.folder() + QStringLiteral("/gone.mdb");

    shell::frmtabData& w = openMainWindow();
    for (const QString& path : { text, tableless, gone }) {
        SCOPED_TRACE(path.toStdString());
        // Drops the boxes of the pass before, so that the count of exactly one below belongs to
        // this path alone.
        toolkit.clear();
        toolkit.answerOpen({ 0, path });
        toolkit.answerBox(answer::Ok);
        ASSERT_TRUE(clickMenuItem(105));
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_TRUE(toolkit.boxes()[0].text.endsWith(QStringLiteral("( frmtabData.OpenCatalogue)")))
            << toolkit.boxes()[0].text.toStdString();
        EXPECT_TRUE(toolkit.boxes()[0].text.contains(path)) << toolkit.boxes()[0].text.toStdString();
        EXPECT_EQ(settings.value(key::DatabaseName, {}), catalogue.path());
        EXPECT_EQ(w.dattabData().databaseName(), catalogue.path());
        EXPECT_EQ(shownCount(), 1);
        EXPECT_EQ(shownTitle(), QStringLiteral("Old one"));
        EXPECT_EQ(endProgramCalls(), 0);
    }
}

// The File menu is off while a record is edited (as in play mode); the command asks
// about the changes itself whenever it is reached with some.
TEST_F(OpenCatalogueCommand, ChangesOfARecordBeingEditedAreAskedAbout)
{
    // One answer to the save question with its outcome: dialogShown tells whether the open dialog
    // follows, and storedTitle is what the first catalogue, not the newly opened one, holds
    // afterwards.
    struct Case
    {
        const char* name;
        int answer;
        bool dialogShown;
        const char* storedTitle;
    };
    const Case cases[] = {
        { "Yes saves, then opens", answer::Yes, true, "Changed" },
        { "No drops, then opens", answer::No, true, "Old one" },
        { "Cancel keeps the edit", answer::Cancel, false, "Old one" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pass that opened the other catalogue leaves its path in the setting, and the Yes pass
        // also leaves "Changed" in the table. Both are put back before the window opens, so each
        // case starts from "Old one".
        settings.setValue(key::DatabaseName, catalogue.path());
        catalogue.open()->execute(QStringLiteral("UPDATE tabData SET Title = 'Old one'"));
        toolkit.clear();
        shell::frmtabData& w = openMainWindow();
        records::RecordPage& page = w.recordPage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        ASSERT_TRUE(page.editInProgress());
        EXPECT_FALSE(w.menus().menuEnabled(100));
        // Typing replaces the selection, so the field ends up as "Changed" and not as the old
        // title with the word added.
        page.txtFields(0)->selectAll();
        QTest::keyClicks(page.txtFields(0), QStringLiteral("Changed"));

        toolkit.answerBox(c.answer);
        // Queued only where the dialog is expected: an answer left over would fail the
        // allAnswersUsed check below.
        if (c.dialogShown)
            toolkit.answerOpen({ 0, other });
        // Calls the command directly, since the disabled File menu offers no way to it during an
        // edit.
        w.p_DoCommand(105);
        EXPECT_TRUE(toolkit.allAnswersUsed());
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Data changed, save?"));
        EXPECT_EQ(toolkit.boxes()[0].buttons(), mb::YesNoCancel);
        EXPECT_EQ(toolkit.openRequests().size(), c.dialogShown ? 1 : 0);
        EXPECT_EQ(page.editInProgress(), !c.dialogShown);
        if (!c.dialogShown) {
            EXPECT_EQ(page.txtFields(0)->text(), QStringLiteral("Changed")) << "the typed text is still there";
            ASSERT_TRUE(clickMenuItem(205)); // Undo Edit
        } else {
            EXPECT_EQ(w.dattabData().databaseName(), other);
        }
        // Reads the first catalogue itself, because after Yes or No the window already shows the
        // other one.
        auto rs = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        EXPECT_EQ(rs->value(QStringLiteral("Title")).toString(), QString::fromLatin1(c.storedTitle));
    }
}

} // namespace
} // namespace sdx::test
