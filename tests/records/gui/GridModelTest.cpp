/*
 * Runs the record page's list view against a catalogue filled by each test and checks what the
 * grid shows, how it follows the current record and that it cannot be edited. The tests store
 * their records first and open the page afterwards, then read results from the grid, its model and
 * the page's caption. One table of expected columns serves both the caption test and the width
 * test. The later tests change the data or the set behind the page and expect the model to follow.
 */
#include "RecordPageFixture.h"

#include "catalogue/BulkInsert.h"
#include "records/GridColumns.h"
#include "records/ui/RecordGridModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

namespace sdx::records::test {
namespace {

using GridModelTest = RecordPageFixture;

// Expected look of one grid column. An entry's position in the table is its model column, and the
// tests use those positions as bare numbers: 0 Volume, 2 LongName, 4 LastDate, 5 Tempo, 6 Title,
// 17 Lyrics. Inserting or moving a column means changing these numbers too.
struct ColumnCase
{
    const char* caption;
    // The opposite of isColumnHidden. A hidden column still counts in the model, so later columns
    // keep their numbers.
    bool shown;
    // Only the AlignRight flag is compared, so false accepts whatever other alignment the model
    // gives.
    bool right;
};

// The list view's columns as the user sees them, in order.
const ColumnCase kColumns[] = {
    { "Volume", true, true },
    { "PfadFileName", false, false },
    { "LongName", true, false },
    { "FileSize", true, true },
    { "LastDate", true, true },
    { "Tempo", true, true },
    { "Title", true, false },
    { "Author", true, false },
    { "Style", true, false },
    { "Length", true, true },
    { "Comments", true, false },
    { "Class", true, false },
    { "CopyrightNotice", true, false },
    { "NumberOfTracks", true, true },
    { "MidiFormat", true, true },
    { "TimeSign", true, false },
    { "KeySign", true, false },
    { "Lyrics", true, true },
    { "LengthTime", true, true },
    { "DuplicateTitle", false, true },
    { "StyleID", false, true },
    { "ClassID", false, true },
};

// Tab 0 is the single view and tab 1 the list. Calling this while the list is already in front
// changes no tab, so a test that needs the page to be entered again must go to tab 0 first.
void showListView(RecordPage& page)
{
    page.tabAnsicht()->setCurrentIndex(1);
}

// One record is enough, but there must be one: the alignment is asked for cells of row 0, which an
// empty set would not have.
TEST_F(GridModelTest, ColumnsCaptionsHiddenColumnsAndAlignment)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Song") }, { QStringLiteral("Tempo"), 99 } });
    openPage();
    showListView(*page);
    QTableView* grid = page->grdTable();
    QAbstractItemModel* model = grid->model();
    // Stops the test here on a mismatch, because the loop uses the same 22 as its bound for
    // kColumns.
    ASSERT_EQ(model->columnCount(), 22);
    for (int c = 0; c < 22; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(kColumns[c].caption));
        EXPECT_EQ(grid->isColumnHidden(c), !kColumns[c].shown);
        // A variant that does not convert gives an empty alignment, which shows up as a failure in
        // the right-aligned columns only.
        const auto align = model->data(model->index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(bool(align & Qt::AlignRight), kColumns[c].right);
    }
    EXPECT_EQ(model->data(model->index(0, 6)).toString(), QStringLiteral("Song"));
    EXPECT_EQ(model->data(model->index(0, 5)).toString(), QStringLiteral("99"));
    // The record was added without a volume, so this text does not come from the values given
    // above.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("TESTVOL"));
}

// Compares column widths with text measured in pixels, so it holds for whatever font the platform
// supplies. The three filled fields are the ones measured in row 0.
TEST_F(GridModelTest, ColumnsAreWideEnoughForTheirTypicalContent)
{
    const QString path = QStringLiteral("/media/midi/MIDI_USB/Pop/Achtziger/Modern Talking - Brother Louie.mid");
    catalogue.addRecord({ { QStringLiteral("LongName"), path },
        { QStringLiteral("LastDate"), QDateTime(QDate(1997, 12, 28), QTime(22, 48, 58)) },
        { QStringLiteral("Title"), QStringLiteral("Brother Louie") } });
    openPage();
    showListView(*page);
    QTableView* grid = page->grdTable();
    const QFontMetrics metrics = grid->fontMetrics();
    // Measures the text the model returns, so the date counts with its display form and not as the
    // QDateTime stored above.
    auto shownText = [&](int column) { return grid->model()->index(0, column).data().toString(); };
    // LongName, LastDate and Title. The width must be strictly greater, since a column exactly as
    // wide as its text leaves no room for the cell's margins.
    for (int column : { 2, 4, 6 }) {
        SCOPED_TRACE(column);
        EXPECT_GT(grid->columnWidth(column), metrics.horizontalAdvance(shownText(column))) << "not cut";
    }
    // Starts at Volume, which is a shown column. The comparison below is strict, so on a tie the
    // leftmost column stays the widest.
    int widest = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // A hidden section reports a width of 0 and would fail the caption check.
        if (grid->isColumnHidden(c))
            continue;
        // Uses the header's own font metrics, because the header may have a different font from
        // the cells.
        EXPECT_GE(grid->columnWidth(c),
            grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                grid->model()->headerData(c, Qt::Horizontal).toString()))
            << "caption of column " << c;
        if (grid->columnWidth(c) > grid->columnWidth(widest))
            widest = c;
    }
    EXPECT_EQ(widest, 2) << "paths get the most room";
    // Sizing the columns must not bring back a hidden one: 1, 19, 20 and 21 stay out of sight.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        EXPECT_EQ(grid->isColumnHidden(c), !kColumns[c].shown) << c;
}

// The second record leaves Lyrics unset, so "No" also covers a record that never got a value. Rows
// follow the order in which the records were added.
TEST_F(GridModelTest, LyricsShowAsYesNo)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("With") }, { QStringLiteral("Lyrics"), true } });
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Without") } });
    openPage();
    showListView(*page);
    QAbstractItemModel* model = page->grdTable()->model();
    EXPECT_EQ(model->data(model->index(0, 17)).toString(), QStringLiteral("Yes"));
    EXPECT_EQ(model->data(model->index(1, 17)).toString(), QStringLiteral("No"));
}

TEST_F(GridModelTest, PassesTheModelChecks)
{
    for (int i = 0; i < 300; ++i) // more than two blocks of rows
        catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("T%1").arg(i) } });
    openPage();
    RecordGridModel* model = page->gridModel();
    // Attached before the list is shown, so it also watches the signals sent during the tab
    // change, the move to the last record and the reload. Fatal mode ends the whole test program
    // at the first broken rule.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    showListView(*page);
    EXPECT_EQ(model->rowCount(), 300);
    EXPECT_EQ(model->data(model->index(299, 6)).toString(), QStringLiteral("T299"));
    page->navigationBar()->moveLast(); // the record selector follows
    EXPECT_EQ(model->currentRow(), 299);
    // The tester is still listening here, so the reload has to announce itself properly. Row 150
    // lies in the middle of the set and must be readable again afterwards.
    model->reload();
    EXPECT_EQ(model->data(model->index(150, 6)).toString(), QStringLiteral("T150"));
}

// Tries the ways a value could change one after the other: item flags, direct calls on the model,
// and an edit request with a key press on the grid.
TEST_F(GridModelTest, NeverChangesData)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Fixed") } });
    openPage();
    showListView(*page);
    QTableView* grid = page->grdTable();
    QAbstractItemModel* model = grid->model();
    const QModelIndex cell = model->index(0, 6);
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(cell) & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
    EXPECT_FALSE(model->setData(cell, QStringLiteral("Changed")));
    EXPECT_FALSE(model->insertRows(0, 1));
    EXPECT_FALSE(model->removeRows(0, 1));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Typing into a cell changes nothing.
    grid->setCurrentIndex(cell);
    // Calling edit directly is not held back by NoEditTriggers, so here the missing editable flag
    // has to stop it.
    grid->edit(cell);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // sendEvent returns after the key has been handled, so the checks can follow without running
    // the event loop.
    QApplication::sendEvent(grid, &key);
    EXPECT_EQ(model->data(cell).toString(), QStringLiteral("Fixed"));
    EXPECT_EQ(stored(QStringLiteral("Fixed"), QStringLiteral("Title")).toString(), QStringLiteral("Fixed"));
    EXPECT_FALSE(page->editInProgress());
}

TEST_F(GridModelTest, UsableOnlyOnTheListViewPage)
{
    addTitles({ QStringLiteral("A") });
    openPage();
    QTableView* grid = page->grdTable();
    EXPECT_FALSE(grid->isEnabled()); // starts disabled
    page->tabAnsicht()->setCurrentIndex(1);
    EXPECT_TRUE(grid->isEnabled());
    page->tabAnsicht()->setCurrentIndex(0);
    EXPECT_FALSE(grid->isEnabled());

    // While a record is edited the page cannot be reached; after Save it can.
    page->tabAnsicht()->setCurrentIndex(1);
    // Edit is started from the list on purpose of the next check: the page must jump to tab 0 by
    // itself and lock tab 1 until the record is saved.
    click(RecordCommand::Edit);
    EXPECT_EQ(page->tabAnsicht()->currentIndex(), 0);
    EXPECT_FALSE(page->tabAnsicht()->isTabEnabled(1));
    EXPECT_FALSE(grid->isEnabled());
    page->txtFields(0)->setText(QStringLiteral("B"));
    click(RecordCommand::Update);
    EXPECT_TRUE(page->tabAnsicht()->isTabEnabled(1));
    page->tabAnsicht()->setCurrentIndex(1);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 6)).toString(), QStringLiteral("B")); // shows the change
}

// Checks both directions: a row chosen in the grid moves the record, and the navigation bar moves
// the grid's row. Rows count from 0 and the caption from 1, so row 2 reads "3 of 3".
TEST_F(GridModelTest, ChoosingARowMakesItsRecordCurrent)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    openPage();
    showListView(*page);
    QTableView* grid = page->grdTable();
    grid->setCurrentIndex(grid->model()->index(2, 6));
    EXPECT_EQ(title(), QStringLiteral("C"));
    EXPECT_EQ(caption(), QStringLiteral(" Record: 3 of 3"));
    page->navigationBar()->moveFirst();
    EXPECT_EQ(grid->currentIndex().row(), 0);

    QList<int> headerClicks;
    QObject::connect(page.get(), &RecordPage::gridHeaderClicked, [&](int c) { headerClicks << c; });
    // Emits the header's signal directly instead of simulating a mouse click. The exact list
    // comparison also shows that the page passes it on once, not twice.
    emit grid->horizontalHeader()->sectionClicked(6);
    EXPECT_EQ(headerClicks, QList<int> { 6 });
}

TEST_F(GridModelTest, ShowsTheSetAfterDeleteAndAfterANewSet)
{
    addTitles({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    openPage();
    showListView(*page);
    QAbstractItemModel* model = page->grdTable()->model();
    // The answer must be waiting before the click, since the question comes up while Delete runs.
    // The first record, A, is current, so B moves up to row 0.
    toolkit.answerBox(sdx::answer::Yes);
    click(RecordCommand::Delete);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 6)).toString(), QStringLiteral("B"));
    // The filter takes effect in the set opened next, and the grid shows it once that set is
    // handed to the data control.
    rs().setFilter(QStringLiteral("[Title] like 'C*'"));
    page->dattabData().setRecordset(rs().openRecordset());
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 6)).toString(), QStringLiteral("C"));
}

TEST_F(GridModelTest, ShowsChangesMadeElsewhereWhenThePageIsShownAgain)
{
    addTitles({ QStringLiteral("Before") });
    openPage();
    showListView(*page);
    page->tabAnsicht()->setCurrentIndex(0);
    {
        // An update run rewrites the record through a set of its own.
        auto other = catalogue::Recordset::open(catalogue.open(), QStringLiteral("tabData"));
        // The new set stands on its first record, here the only one. The value is set between edit
        // and update, and 77 can reach the grid only if the model reads the record again.
        other->edit();
        other->setValue(QStringLiteral("Tempo"), 77);
        other->update();
    }
    showListView(*page);
    QAbstractItemModel* model = page->grdTable()->model();
    EXPECT_EQ(model->data(model->index(0, 5)).toString(), QStringLiteral("77"));
}

TEST_F(GridModelTest, LargeCatalogueKeepsOnlyAWindowOfRows)
{
    constexpr int kRecords = 20000;
    {
        // Values are added in the order of the column names given here. The insert is committed
        // and out of scope before the page opens, so the page finds all 20000 records.
        catalogue::BulkInsert insert(catalogue.open(), QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume") });
        for (int i = 0; i < kRecords; ++i)
            insert.add({ QStringLiteral("Song %1").arg(i), QStringLiteral("/m/%1.mid").arg(i), QStringLiteral("V") });
        insert.commit();
    }
    openPage();
    showListView(*page);
    QTableView* grid = page->grdTable();
    RecordGridModel* model = page->gridModel();
    EXPECT_EQ(model->rowCount(), kRecords);
    // Jumping to the end, the middle and the end again makes the grid paint rows far apart. Events
    // are processed after each jump so that the painting, and the reading it causes, really
    // happens.
    grid->scrollToBottom();
    QApplication::processEvents();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(model->data(model->index(kRecords - 1, 6)).toString(), QStringLiteral("Song %1").arg(kRecords - 1));
    // Asks for a row away from the end just shown. Titles count from 0 like the rows, so row 12345
    // must read "Song 12345".
    EXPECT_EQ(model->data(model->index(12345, 6)).toString(), QStringLiteral("Song 12345"));
    // The first limit follows the model's own constants. The second is fixed at 2000 rows for this
    // set, so raising the constants too far fails here.
    EXPECT_LE(model->cachedRows(), RecordGridModel::kBlockRows * RecordGridModel::kMaxBlocks);
    EXPECT_LT(model->cachedRows(), kRecords / 10);
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of %1").arg(kRecords)); // reading moved no record
}

} // namespace
} // namespace sdx::records::test
