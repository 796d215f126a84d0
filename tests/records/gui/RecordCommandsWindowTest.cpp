/*
 * Drives the record commands through the real main window by menu item, shortcut and toolbar, then
 * checks the clipboard, the message boxes and the rows left in the catalogue. Records are added
 * before the window opens. Find mode is entered with item 211 and run with 212, and item 214 then
 * deletes what was found. Answers to message boxes are queued in the toolkit before the click that
 * raises them.
 */
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "records/RecordLine.h"
#include "records/ui/NavigationBar.h"
#include "shell/ui/MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;

class RecordCommandsWindowTest : public GuiMainWindowFixture
{
protected:
    void addTitles(const QStringList& titles)
    {
        for (const QString& t : titles)
            catalogue.addRecord({ { QStringLiteral("Title"), t } });
    }
    records::RecordPage& page() { return window().recordPage(); }
    QString position() { return page().navigationCaption(); }
    // Counts over a recordset of its own, so the result is what the catalogue stores and not the
    // found set the page happens to show.
    int storedCount() const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        int n = 0;
        for (; !set->eof(); set->moveNext())
            ++n;
        return n;
    }
    // Enters find mode, types the title example and runs the find, as from the menu.
    void findTitles(const QString& example)
    {
        // A failed ASSERT leaves this helper but not the calling test, so callers check the
        // position or the boxes afterwards.
        ASSERT_TRUE(clickMenuItem(211));
        QLineEdit* title = page().txtFields(0);
        title->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }, 1000));
        QTest::keyClicks(title, example);
        ASSERT_TRUE(clickMenuItem(212));
    }
};

TEST_F(RecordCommandsWindowTest, CopyPutsTheRecordLineOnTheClipboard)
{
    addTitles({ QStringLiteral("One"), QStringLiteral("Say \"Two\"") });
    openMainWindow();
    page().navigationBar()->moveNext();
    ASSERT_TRUE(clickMenuItem(207));
    // The current record is the second one. Quotes within a title are not doubled: Say "Two" is
    // simply put between two more quotes.
    EXPECT_TRUE(toolkit.clipboard().startsWith(QStringLiteral("\"Say \"Two\"\";0;\"\";")));
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*page().recordset()));
    // Emptied first, so that the shortcut has to fill the clipboard again and the earlier copy
    // cannot satisfy the check.
    toolkit.clipboardSetText(QString());
    pressShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*page().recordset()));
}

TEST_F(RecordCommandsWindowTest, CopyIsUnavailableWhileExamplesAreEntered)
{
    addTitles({ QStringLiteral("One") });
    openMainWindow();
    ASSERT_TRUE(clickMenuItem(211));
    EXPECT_FALSE(clickMenuItem(207));
}

TEST_F(RecordCommandsWindowTest, BulkDeleteOfAFoundSetIncludingTheCurrentRecord)
{
    addTitles({ QStringLiteral("lo one"), QStringLiteral("keep"), QStringLiteral("lo two"), QStringLiteral("lo three"),
        QStringLiteral("also kept") });
    shell::frmtabData& w = openMainWindow();
    EXPECT_FALSE(w.menuItem(214)->isEnabled()); // outside find mode
    findTitles(QStringLiteral("lo"));
    page().navigationBar()->moveLast(); // the third found record is current
    ASSERT_EQ(position(), QStringLiteral(" Record: 3 of 3 found records"));

    // No deletes nothing.
    toolkit.answerBox(answer::No);
    ASSERT_TRUE(clickMenuItem(214));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Delete all selected 3 records, are You sure?"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Deleting Records"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
    EXPECT_EQ(storedCount(), 5);
    // After No the found set is still active, so the second click on 214 below needs no new find.
    EXPECT_TRUE(gbFindMode);

    // Drops the box already recorded, so the indexes below start again: 0 is the question, 1 the
    // closing message.
    toolkit.clear();
    // Answers are taken in the order of the boxes: Yes for the question, Ok for the count of
    // deleted records.
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    // No command can be reached while the records are deleted.
    QStringList reached;
    // Recorders replace the real handlers: no compacting or scan starts, and a command that gets
    // through is listed by name.
    w.commands().CompactSonduvex = [&] { reached << QStringLiteral("CompactSonduvex"); };
    w.commands().BrowseDialogAndScan = [&] { reached << QStringLiteral("BrowseDialogAndScan"); };
    // Tries a menu item, a shortcut and a toolbar button, since blocking one of these ways does
    // not prove the others are blocked.
    toolkit.onDoEvents = [&] {
        clickMenuItem(405);
        pressShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
        clickToolbar(QStringLiteral("scan"));
    };
    ASSERT_TRUE(clickMenuItem(214));
    toolkit.onDoEvents = nullptr;
    EXPECT_TRUE(reached.isEmpty());
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[1].text, QStringLiteral("3 records deleted"));
    EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32 Deleting Records"));
    EXPECT_EQ(toolkit.boxes()[1].code, mb::Information);
    // Matches the three deleted records. With no calls the hook would never have tried a command,
    // and the empty list above would prove nothing.
    EXPECT_EQ(toolkit.doEventsCalls(), 3);
    EXPECT_EQ(storedCount(), 2);
    // Out of find mode, the rest of the catalogue shown.
    EXPECT_FALSE(gbFindMode);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
    EXPECT_EQ(position(), QStringLiteral(" Record: 1 of 2"));
    EXPECT_EQ(page().txtFields(0)->text(), QStringLiteral("keep"));
    EXPECT_FALSE(w.menuItem(214)->isEnabled());
    EXPECT_EQ(toolkit.mousePointer(), MousePointer::Default);
    // Every command can be reached again afterwards.
    EXPECT_TRUE(clickMenuItem(405));
    pressShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    // One entry comes from the menu item and one from Ctrl+R, which both lead to the same command.
    EXPECT_EQ(reached, (QStringList { QStringLiteral("CompactSonduvex"), QStringLiteral("CompactSonduvex") }));
}

} // namespace
} // namespace sdx::test
