/*
 * Drives the style and class editors with simulated clicks and keys and checks their buttons,
 * caption, message boxes, stored names and accessibility tree. The tests fill the catalogue, open
 * the main window and then the editor; openEditor returns the modal editor, press and typeName act
 * on it, and storedStyles and styleItems read the outcome back from the catalogue and from the
 * record page. An answer to a message box has to be queued before the click that raises the box,
 * because the box is answered during that click. Each test ends by closing the editor and waiting
 * until no modal widget is left.
 */
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/RefusingTrigger.h"

#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "records/ui/ListEditor.h"
#include "records/ui/NavigationBar.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace sdx::test {
namespace {

using records::ListEditor;

class ListEditorTest : public GuiMainWindowFixture
{
protected:
    // Opens an editor as the user does: the "..." button beside the list.
    ListEditor& openEditor(bool style)
    {
        records::RecordPage& page = window().recordPage();
        QAbstractButton* dots = style ? page.cmdEditStyle() : page.cmdEditClass();
        EXPECT_TRUE(dots->isEnabled());
        // The click returns while the editor is still open, which is why the modal widget can be
        // looked up on the next line.
        dots->click();
        auto* editor = qobject_cast<ListEditor*>(QApplication::activeModalWidget());
        EXPECT_NE(editor, nullptr);
        editor->activateWindow();
        waitUntil([editor] { return QApplication::activeWindow() == editor; }, 1000);
        return *editor;
    }
    // Clicks with the mouse and first demands a visible, enabled button, because a click on a
    // disabled one would do nothing and the failure would surface only later. A failed ASSERT
    // leaves this helper, not the calling test.
    static void press(QPushButton* button)
    {
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Types into the focused widget, which must be the name box.
    static void typeName(ListEditor& editor, const QString& text)
    {
        // Add, Edit and find mode are expected to move the focus to the name box themselves; the
        // helper waits for that and never sets the focus, so a missing focus change fails here.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == editor.form().name; }, 1000));
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    static QString caption(ListEditor& editor) { return editor.source().caption(); }
    // The names the record page offers in its style list, to be compared with storedStyles().
    QStringList styleItems()
    {
        QStringList out;
        QComboBox* list = window().recordPage().cboFields(0);
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    // Reads the names through a recordset of its own instead of the editor's, so an edit that is
    // typed but not saved does not show up here.
    QStringList storedStyles() const
    {
        auto set = catalogue::Recordset::open(catalogue.open(), QStringLiteral("qryStyle"));
        QStringList out;
        for (; !set->eof(); set->moveNext())
            out << set->value(QStringLiteral("STYLE")).toString();
        return out;
    }
};

// Takes one editor through browsing, adding, a declined delete, a find with matches, the list
// view, a find without matches and closing with an unsaved change. The steps build on each other:
// "Jazz", added early, is why later counts read 4.
TEST_F(ListEditorTest, StyleEditorOnRealWidgets)
{
    catalogue.addStyle(QStringLiteral("Pop"));
    catalogue.addStyle(QStringLiteral("Rock"));
    // "Polka" shares its first letters with "Pop" while "Rock" stands between them, so the find
    // below has to skip a record.
    catalogue.addStyle(QStringLiteral("Polka"));
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") } });
    openMainWindow();
    ListEditor& editor = openEditor(true);
    const records::ListEditorForm& f = editor.form();
    EXPECT_EQ(editor.objectName(), QStringLiteral("frmqryStyle"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Sonduvex32 Style"));
    EXPECT_EQ(f.tabAnsicht->tabText(0), QStringLiteral("Single View"));
    EXPECT_EQ(f.tabAnsicht->tabText(1), QStringLiteral("List View"));
    EXPECT_EQ(f.name->text(), QStringLiteral("Pop"));
    EXPECT_TRUE(f.name->isReadOnly());
    EXPECT_EQ(f.name->maxLength(), 50);
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 1 of 3"));
    EXPECT_FALSE(f.cmdUpdate->isEnabled());
    EXPECT_FALSE(f.cmdIgnore->isEnabled());
    EXPECT_FALSE(f.cmdSearch->isEnabled());
    EXPECT_FALSE(f.cmdSearchExit->isEnabled());
    EXPECT_FALSE(window().isActiveWindow()); // the main window is blocked

    // New: a style saved here is offered by the record page as soon as the editor goes.
    press(f.cmdAdd);
    // Update stays off until something is typed, so an empty new name cannot be saved by this
    // button.
    EXPECT_FALSE(f.cmdUpdate->isEnabled());
    EXPECT_FALSE(f.cmdSearchEnter->isEnabled());
    EXPECT_FALSE(f.navigation->isEnabled());
    typeName(editor, QStringLiteral("Jazz"));
    EXPECT_TRUE(f.cmdUpdate->isEnabled());
    press(f.cmdUpdate);
    EXPECT_TRUE(f.name->isReadOnly());
    EXPECT_EQ(f.name->text(), QStringLiteral("Jazz"));
    // The new style becomes the current record and goes to the end: three styles plus one gives 4
    // of 4.
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 4 of 4"));
    EXPECT_EQ(storedStyles(), (QStringList { "Pop", "Rock", "Polka", "Jazz" }));

    // Delete answered No deletes nothing.
    toolkit.answerBox(answer::No);
    // The box opens and takes the queued No within this click, so it can be examined straight
    // afterwards.
    press(f.cmdDelete);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Are you sure, deleting this record?"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Delete"));
    // The code is the sum of the button set and the icon.
    EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
    EXPECT_EQ(storedStyles().size(), 4);

    // Find "po": Pop and Polka.
    toolkit.clear();
    press(f.cmdSearchEnter);
    EXPECT_TRUE(f.name->text().isEmpty());
    EXPECT_FALSE(f.name->isReadOnly());
    EXPECT_TRUE(f.cmdSearch->isEnabled());
    EXPECT_TRUE(f.cmdSearchExit->isEnabled());
    // The list page is closed off while find examples are being typed; it opens again once a find
    // has succeeded.
    EXPECT_FALSE(f.tabAnsicht->isTabEnabled(1));
    typeName(editor, QStringLiteral("po"));
    press(f.cmdSearch);
    // The typed text gets a trailing star, so it matches the start of a name, and case does not
    // count: "po" finds "Pop" and "Polka".
    EXPECT_EQ(editor.lastCondition(), QStringLiteral("[STYLE] like 'po*' "));
    EXPECT_EQ(caption(editor), QStringLiteral("2 entries found"));
    // The caption gives the number of matches until the first move, and from then on the position
    // among them. The next record is "Polka", not "Rock", which shows that navigation stays inside
    // the found set.
    f.navigation->moveNext();
    EXPECT_EQ(f.name->text(), QStringLiteral("Polka"));
    f.navigation->moveFirst();
    EXPECT_EQ(f.name->text(), QStringLiteral("Pop"));
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 1 of 2 found entries"));
    EXPECT_TRUE(f.cmdSearchEnter->isEnabled());
    EXPECT_FALSE(f.cmdSearch->isEnabled());

    // The list shows the found styles and cannot be edited.
    ASSERT_TRUE(f.tabAnsicht->isTabEnabled(1));
    // The grid is enabled only while its page is in front; this is checked before and after the
    // switch, and again on the way back.
    EXPECT_FALSE(f.grdTable->isEnabled());
    f.tabAnsicht->setCurrentIndex(1);
    EXPECT_TRUE(f.grdTable->isEnabled());
    // Watches the grid's model for broken model rules until the test ends. In this mode it logs
    // warnings and does not fail the test.
    QAbstractItemModelTester tester(f.grdTable->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(f.grdTable->rowCount(), 2);
    EXPECT_EQ(f.grdTable->item(1, 0)->text(), QStringLiteral("Polka"));
    EXPECT_TRUE(f.grdTable->isColumnHidden(1));
    // F2, a character and Return would change an editable cell. The text must stay as it was, and
    // the item's flags are checked as well.
    f.grdTable->setCurrentCell(0, 0);
    QTest::keyClick(f.grdTable, Qt::Key_F2);
    QTest::keyClicks(f.grdTable, QStringLiteral("x"));
    QTest::keyClick(f.grdTable, Qt::Key_Return);
    EXPECT_EQ(f.grdTable->item(0, 0)->text(), QStringLiteral("Pop"));
    EXPECT_FALSE(f.grdTable->item(0, 0)->flags() & Qt::ItemIsEditable);
    f.tabAnsicht->setCurrentIndex(0);
    EXPECT_FALSE(f.grdTable->isEnabled());

    // A find without a match stays in find mode.
    press(f.cmdSearchEnter);
    typeName(editor, QStringLiteral("zz"));
    toolkit.answerBox(answer::Ok);
    press(f.cmdSearch);
    // The boxes were last cleared before the first find, so a count of one also shows that the
    // successful find raised no box.
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("No entries found"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Find"));
    EXPECT_EQ(caption(editor), QStringLiteral(" "));
    EXPECT_TRUE(f.cmdSearchExit->isEnabled());
    EXPECT_TRUE(f.cmdSearch->isEnabled());
    press(f.cmdSearchExit);
    EXPECT_FALSE(f.cmdSearchExit->isEnabled());
    // Leaving find mode brings back the whole list, "Jazz" included, at its first record.
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 1 of 4"));

    // Closing with a changed name: No keeps the stored name.
    toolkit.clear();
    press(f.cmdEdit);
    typeName(editor, QStringLiteral("Pop Music"));
    toolkit.answerBox(answer::No);
    press(f.cmdCancel); // "&Back"
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Data changed, save?"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Back to Sonduvex32"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
    // Closing may need further turns of the event loop, so the test waits before it compares the
    // lists.
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(storedStyles(), (QStringList { "Pop", "Rock", "Polka", "Jazz" }));
    EXPECT_EQ(styleItems(), (QStringList { "Pop", "Rock", "Polka", "Jazz" }));
}

// The class editor has the same form without tabs, grid or usable find buttons. The record uses
// class 2, "Studio", which is then renamed and deleted to see what becomes of the record.
TEST_F(ListEditorTest, ClassEditorOffersNoFindAndAPlainPositionText)
{
    catalogue.addClass(QStringLiteral("Live"));
    catalogue.addClass(QStringLiteral("Studio"));
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") }, { QStringLiteral("ClassID"), 2 } });
    openMainWindow();
    ListEditor& editor = openEditor(false);
    const records::ListEditorForm& f = editor.form();
    EXPECT_EQ(editor.objectName(), QStringLiteral("frmqryClass"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Sonduvex32 Class"));
    // The class editor leaves these two pointers null, so code shared by both editors has to test
    // them before use.
    EXPECT_EQ(f.tabAnsicht, nullptr);
    EXPECT_EQ(f.grdTable, nullptr);
    EXPECT_EQ(f.label->text(), QStringLiteral("Class:"));
    // The German find buttons exist, out of reach.
    EXPECT_EQ(f.cmdSearchEnter->text(), QStringLiteral("Suchen &aktivieren"));
    for (QPushButton* b : { f.cmdSearchEnter, f.cmdSearch, f.cmdSearchExit }) {
        EXPECT_FALSE(b->isVisible());
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 1 of 2"));
    f.navigation->moveNext();
    EXPECT_EQ(f.name->text(), QStringLiteral("Studio"));
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 2 of 2"));

    // Renaming the class shows at once in the record page's list.
    press(f.cmdEdit);
    // While a name is being edited, the commands that would leave or replace the record are off,
    // and Cancel (cmdIgnore) is on.
    EXPECT_FALSE(f.cmdAdd->isEnabled());
    EXPECT_FALSE(f.cmdDelete->isEnabled());
    EXPECT_FALSE(f.cmdRefresh->isEnabled());
    EXPECT_TRUE(f.cmdIgnore->isEnabled());
    typeName(editor, QStringLiteral("Home"));
    press(f.cmdUpdate);
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 2 of 2"));

    // Deleting a class a record uses: the record keeps its number and its class text.
    toolkit.answerBox(answer::Yes);
    press(f.cmdDelete);
    // With the second of two classes deleted, the editor falls back to the one before it, and the
    // caption goes from 2 of 2 to 1 of 1.
    EXPECT_EQ(f.name->text(), QStringLiteral("Live"));
    EXPECT_EQ(caption(editor), QStringLiteral(" Record: 1 of 1"));
    press(f.cmdCancel);
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    records::RecordPage& page = window().recordPage();
    EXPECT_EQ(page.cboFields(1)->count(), 1);
    EXPECT_EQ(page.cboFields(1)->currentIndex(), -1); // the record's class is gone from the list
    // Only the list lost the class; the record's ClassID still holds 2.
    EXPECT_EQ(page.dattabData().recordset()->value(QStringLiteral("ClassID")).toInt(), 2);
}

// Makes the store refuse updates of the style table and checks that a failed save loses nothing:
// the typed name and the editing state survive both the Update button and the save attempted on
// closing.
TEST_F(ListEditorTest, ASaveTheStoreRefusesIsReportedAndClosingKeepsTheName)
{
    catalogue.addStyle(QStringLiteral("Pop"));
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") } });
    sdx::test::refuseChanges(catalogue, QStringLiteral("tabStyle"), QStringLiteral("UPDATE"));
    openMainWindow();
    ListEditor& editor = openEditor(true);
    const records::ListEditorForm& f = editor.form();
    press(f.cmdEdit);
    // Typing replaces the old name. If it were added at the cursor instead, the box would not read
    // just "Pop Music" below.
    typeName(editor, QStringLiteral("Pop Music"));
    toolkit.answerBox(answer::Abort);
    press(f.cmdUpdate);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    // Only the fixed beginning is compared; the details that follow are left open.
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QStringLiteral("Fehler beim Speichern\n\r\n\r")));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::AbortRetryIgnore + mb::Exclamation);
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdUpdate_Click"));
    EXPECT_TRUE(f.cmdUpdate->isEnabled()); // still editing, the name still typed
    EXPECT_EQ(f.name->text(), QStringLiteral("Pop Music"));

    // Closing: Yes tries to save again; as that fails too, the editor stays open.
    toolkit.clear();
    toolkit.answerBox(answer::Yes);
    // Answers are used in the order queued: Yes goes to the question about saving, Abort to the
    // error box that the failed save raises next.
    toolkit.answerBox(answer::Abort);
    press(f.cmdCancel);
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Back to Sonduvex32"));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(f.name->text(), QStringLiteral("Pop Music"));
    // Cancel drops the change; then the editor closes without a question.
    press(f.cmdIgnore);
    // Dropping the change restores the stored name and ends editing, so the next close has nothing
    // to ask about.
    EXPECT_EQ(f.name->text(), QStringLiteral("Pop"));
    toolkit.clear();
    press(f.cmdCancel);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

// The grid keeps each style's id in hidden column 1. The test reads the accessibility tree in two
// ways, through the table interface and by walking the children, as a hidden cell could leak
// through either.
TEST_F(ListEditorTest, TheStyleListsHiddenIdReachesNoScreenReader)
{
    catalogue.addStyle(QStringLiteral("Pop"));
    catalogue.addStyle(QStringLiteral("Rock"));
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") } });
    openMainWindow();
    ListEditor& editor = openEditor(true);
    const records::ListEditorForm& f = editor.form();
    f.tabAnsicht->setCurrentIndex(1);
    ASSERT_EQ(f.grdTable->rowCount(), 2);
    ASSERT_TRUE(f.grdTable->isColumnHidden(1));
    const QString hiddenId = f.grdTable->item(1, 1)->text();
    // The hidden cell must hold text, or its absence from the tree would prove nothing.
    ASSERT_FALSE(hiddenId.isEmpty());

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(f.grdTable);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), QStringLiteral("Styles"));
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("STYLE"));
    EXPECT_EQ(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("Rock"));
    // For the accessible table, column 1 does not exist, though the grid itself has an item there.
    EXPECT_EQ(table->cellAt(1, 1), nullptr);
    QStringList headers;
    QStringList cells;
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface* child = grid->child(i);
        ASSERT_NE(child, nullptr) << i;
        // Sorting the children by role keeps captions and cells apart, so an extra hidden header
        // or hidden cell would lengthen one of the two lists and fail the exact comparison.
        if (child->role() == QAccessible::ColumnHeader)
            headers << child->text(QAccessible::Name);
        if (child->role() == QAccessible::Cell)
            cells << child->text(QAccessible::Name);
    }
    EXPECT_EQ(headers, QStringList { QStringLiteral("STYLE") });
    EXPECT_EQ(cells, (QStringList { QStringLiteral("Pop"), QStringLiteral("Rock") }));
    f.tabAnsicht->setCurrentIndex(0);
    press(f.cmdCancel);
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

} // namespace
} // namespace sdx::test
