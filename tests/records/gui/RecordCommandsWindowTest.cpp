/*
 * Drives the main window through its menus, shortcuts and toolbar to check copying a record and
 * deleting a whole found set. Each test stores titles first and opens the window afterwards, then
 * compares what the page shows with what a separately opened recordset reads back. Message boxes
 * go through the scripted toolkit, so their answers are queued before the click that raises them.
 * The bulk delete tests run a find, delete, and check the box texts, the stored records, find mode
 * and the caption. Menu items go by number: 211 starts example entry, 212 runs the find, 214
 * deletes the found set.
 */
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/RefusingTrigger.h"

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "records/RecordLine.h"
#include "records/ui/NavigationBar.h"
#include "shell/ui/MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace sdx::test {
namespace {

using records::RecordCommand;

// The helpers look from two sides: page() and position() at the open window, storedCount() and
// storedTitles() at the catalogue itself, so a page that merely looks right does not pass.
class RecordCommandsWindowTest : public GuiMainWindowFixture
{
protected:
    void addTitles(const QStringList& titles)
    {
        // Adds in list order, which the tests rely on when they step to the next or last record.
        for (const QString& t : titles)
            catalogue.addRecord({ { QStringLiteral("Title"), t } });
    }
    records::RecordPage& page() { return window().recordPage(); }
    QString position() { return page().navigationCaption(); }
    int storedCount() const
    {
        // Walks a newly opened set instead of the page's own, which in find mode holds just the
        // found records.
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        int n = 0;
        for (; !set->eof(); set->moveNext())
            ++n;
        return n;
    }
    QStringList storedTitles() const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        QStringList titles;
        for (; !set->eof(); set->moveNext())
            titles << set->value(QStringLiteral("Title")).toString();
        // Sorted so that comparisons do not depend on the order of reading; expected lists must
        // therefore be written in sorted order too.
        titles.sort();
        return titles;
    }
    // Enters find mode, types the title example and runs the find, as from the menu.
    void findTitles(const QString& example)
    {
        // A failed ASSERT in this helper leaves the helper alone; the calling test goes on, so
        // callers need checks of their own after it.
        ASSERT_TRUE(clickMenuItem(211));
        QLineEdit* title = page().txtFields(0);
        title->setFocus();
        // Focus may arrive only once events are processed, so typing waits for it, up to 1000 ms.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }, 1000));
        QTest::keyClicks(title, example);
        ASSERT_TRUE(clickMenuItem(212));
    }
};

TEST_F(RecordCommandsWindowTest, CopyPutsTheRecordLineOnTheClipboard)
{
    addTitles({ QStringLiteral("One"), QStringLiteral("Say \"Two\"") });
    openMainWindow();
    // Steps to the second record, whose title contains quotes.
    page().navigationBar()->moveNext();
    ASSERT_TRUE(clickMenuItem(207));
    // The title is wrapped in quotes but its inner quotes are not doubled: Say "Two" is followed
    // by two quotes, one its own and one closing the field, then the semicolon.
    EXPECT_TRUE(toolkit.clipboard().startsWith(QStringLiteral("\"Say \"Two\"\";0;\"\";")));
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*page().recordset()));
    // Empties the clipboard so that the next check can pass only if the shortcut itself filled it.
    toolkit.clipboardSetText(QString());
    pressShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(toolkit.clipboard(), records::recordLine(*page().recordset()));
}

TEST_F(RecordCommandsWindowTest, CopyIsUnavailableWhileExamplesAreEntered)
{
    addTitles({ QStringLiteral("One") });
    openMainWindow();
    ASSERT_TRUE(clickMenuItem(211));
    // Item 212 has not been chosen, so the page is still at example entry, where clickMenuItem()
    // must report that the copy item could not be clicked.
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
    // Five titles were added and three match "lo"; after No all five are still stored and the
    // found set stays in use.
    EXPECT_EQ(storedCount(), 5);
    EXPECT_TRUE(gbFindMode);

    // Drops the box recorded for the No answer, so that below index 0 is the new question and
    // index 1 the closing report.
    toolkit.clear();
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    // No command can be reached while the records are deleted.
    QStringList reached;
    // Recorders take the place of the two commands and note a name when reached. They hold the
    // local list by reference, so they are good for this test body only.
    w.commands().CompactSonduvex = [&] { reached << QStringLiteral("CompactSonduvex"); };
    w.commands().BrowseDialogAndScan = [&] { reached << QStringLiteral("BrowseDialogAndScan"); };
    // Runs whenever the delete lets events through, and tries a menu item, a shortcut and a
    // toolbar button at that moment.
    toolkit.onDoEvents = [&] {
        clickMenuItem(405);
        pressShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
        clickToolbar(QStringLiteral("scan"));
    };
    ASSERT_TRUE(clickMenuItem(214));
    // Removed before the checks, since the same clicks are made on purpose further down and the
    // hook would add entries of its own.
    toolkit.onDoEvents = nullptr;
    EXPECT_TRUE(reached.isEmpty());
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[1].text, QStringLiteral("3 records deleted"));
    EXPECT_EQ(toolkit.boxes()[1].title, QStringLiteral("Sonduvex32 Deleting Records"));
    EXPECT_EQ(toolkit.boxes()[1].code, mb::Information);
    // Also shows that events were let through during the delete; without that the empty list above
    // would prove nothing.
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
    // The name appears twice because menu item 405 and Ctrl+R lead to the same command; the
    // toolbar button is not tried again here.
    EXPECT_EQ(reached, (QStringList { QStringLiteral("CompactSonduvex"), QStringLiteral("CompactSonduvex") }));
}

// Abort after a failure keeps find mode: the found set shows the records of it that
// are left, not what the condition would match now.
TEST_F(RecordCommandsWindowTest, AbortedBulkDeleteShowsTheFoundRecordsThatAreLeft)
{
    addTitles(
        { QStringLiteral("lo one"), QStringLiteral("keep"), QStringLiteral("lo two"), QStringLiteral("lo three") });
    openMainWindow();
    findTitles(QStringLiteral("lo"));
    {
        // Another program adds a matching record, and the store refuses to delete one.
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("lo four") } });
        sdx::test::refuseChanges(
            catalogue, QStringLiteral("tabData"), QStringLiteral("DELETE"), QStringLiteral("lo two"));
    }
    toolkit.clear();
    toolkit.answerBox(answer::Yes);
    // Answers the error box raised for "lo two"; the Yes before it answers the question.
    toolkit.answerBox(answer::Abort);
    ASSERT_TRUE(clickMenuItem(214));
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_TRUE(toolkit.boxes()[1].text.startsWith(QStringLiteral("Error on delete")));
    // "lo one" went before the failure, "lo two" was refused, "lo three" was not reached, and "lo
    // four" was never in the found set.
    EXPECT_EQ(storedTitles(),
        (QStringList {
            QStringLiteral("keep"), QStringLiteral("lo four"), QStringLiteral("lo three"), QStringLiteral("lo two") }));
    EXPECT_TRUE(gbFindMode);
    // Three found less the one deleted gives 2; running the condition again would give 3, with "lo
    // four" among them.
    EXPECT_EQ(position(), QStringLiteral(" Record: 1 of 2 found records"));
    EXPECT_EQ(page().txtFields(0)->text(), QStringLiteral("lo two"));
    page().navigationBar()->moveNext();
    EXPECT_EQ(page().txtFields(0)->text(), QStringLiteral("lo three"));
}

// What happens to the catalogue between the find and the bulk delete, and what the
// delete must then do: it takes exactly the records of the found set as shown.
enum class Meanwhile { AddedElsewhere, EditedHere, EditedElsewhere, DeletedElsewhere };

// One row of the table below: what happens in between, the two numbers the boxes must show, and
// the titles that remain.
struct MeanwhileCase
{
    // Becomes part of the test's name, so it must be unique among the rows and hold no spaces or
    // punctuation.
    const char* name;
    Meanwhile meanwhile;
    int asked; // n of "Delete all selected n records"
    int deleted; // n of "n records deleted"
    // In sorted order, as storedTitles() returns them; its size is also the total expected in the
    // caption.
    QStringList left;
};

class BulkDeleteMeanwhile : public RecordCommandsWindowTest, public ::testing::WithParamInterface<MeanwhileCase>
{
protected:
    // A statement of another program on the catalogue (a connection of its own).
    void elsewhere(const QString& sql, const QString& title)
    {
        // Declared before the query so that it outlives it: locals are destroyed in reverse order.
        auto other = catalogue.open();
        QSqlQuery query(other->connection());
        ASSERT_TRUE(query.prepare(sql));
        query.addBindValue(title);
        ASSERT_TRUE(query.exec());
    }
    // Expects the state right after the find, with "lo one" current, because the edit case steps
    // once to reach "lo two".
    void happen(Meanwhile what)
    {
        switch (what) {
        case Meanwhile::AddedElsewhere:
            catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("lo four") } });
            break;
        case Meanwhile::EditedHere: {
            page().navigationBar()->moveNext(); // "lo two"
            ASSERT_TRUE(clickMenuItem(204));
            QLineEdit* title = page().txtFields(0);
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }, 1000));
            // Selects the old text so that typing replaces it; otherwise "renamed" would be joined
            // to "lo two" and might still match.
            QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(title, QStringLiteral("renamed"));
            ASSERT_TRUE(clickMenuItem(206));
            // Reads the catalogue to make sure the edit was saved before the delete is tried.
            ASSERT_TRUE(storedTitles().contains(QStringLiteral("renamed")));
            break;
        }
        case Meanwhile::EditedElsewhere:
            elsewhere(QStringLiteral("UPDATE \"tabData\" SET \"Title\" = 'renamed' WHERE \"Title\" = ?"),
                QStringLiteral("lo two"));
            break;
        case Meanwhile::DeletedElsewhere:
            elsewhere(QStringLiteral("DELETE FROM \"tabData\" WHERE \"Title\" = ?"), QStringLiteral("lo two"));
            break;
        }
    }
};

TEST_P(BulkDeleteMeanwhile, DeletesExactlyTheFoundSetAsShown)
{
    const MeanwhileCase& c = GetParam();
    addTitles(
        { QStringLiteral("lo one"), QStringLiteral("keep"), QStringLiteral("lo two"), QStringLiteral("lo three") });
    openMainWindow();
    findTitles(QStringLiteral("lo"));
    ASSERT_EQ(position(), QStringLiteral("3 Records found"));
    // Must come after the find and before the delete: the found set is fixed by then, and the
    // change makes it differ from what the condition would match.
    happen(c.meanwhile);

    toolkit.clear();
    toolkit.answerBox(answer::Yes);
    toolkit.answerBox(answer::Ok);
    ASSERT_TRUE(clickMenuItem(214));
    // Both numbers are checked because they can differ: with "lo two" already deleted elsewhere, 3
    // are asked about and 2 reported.
    EXPECT_EQ(toolkit.boxTexts(),
        (QStringList { QStringLiteral("Delete all selected %1 records, are You sure?").arg(c.asked),
            QStringLiteral("%1 records deleted").arg(c.deleted) }));
    EXPECT_EQ(storedTitles(), c.left);
    EXPECT_FALSE(gbFindMode);
    // Out of find mode the total is that of the whole catalogue: 2 when "lo four" was added,
    // otherwise 1.
    EXPECT_EQ(position(), QStringLiteral(" Record: 1 of %1").arg(c.left.size()));
}

// In each row "keep" remains, as it never matched. A renamed record is still deleted, since it
// belongs to the set, while "lo four" matches but stays because it came later.
INSTANTIATE_TEST_SUITE_P(Cases, BulkDeleteMeanwhile,
    ::testing::Values(MeanwhileCase { "AnotherProgramAddsAMatchingRecord", Meanwhile::AddedElsewhere, 3, 3,
                          { QStringLiteral("keep"), QStringLiteral("lo four") } },
        MeanwhileCase {
            "AFoundRecordIsEditedHereSoItNoLongerMatches", Meanwhile::EditedHere, 3, 3, { QStringLiteral("keep") } },
        MeanwhileCase { "AnotherProgramEditsAFoundRecordSoItNoLongerMatches", Meanwhile::EditedElsewhere, 3, 3,
            { QStringLiteral("keep") } },
        // Still a place of the set as shown, so asked about; not counted as deleted.
        MeanwhileCase {
            "AnotherProgramDeletesAFoundRecord", Meanwhile::DeletedElsewhere, 3, 2, { QStringLiteral("keep") } }),
    [](const ::testing::TestParamInfo<MeanwhileCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace sdx::test
