/*
 * Checks sorting of the record page by a double click on a field label or a click on a column
 * header. Both ways end in the page's RecordSort, whose last sort key names the field and the
 * direction, and the direction follows the shared flag bSort. The tests compare that key with the
 * order in which the records of the shown set come out. Two further cases combine sorting with a
 * search result and with an edit in progress.
 */
#include "RecordPageFixture.h"

#include "records/ui/FindMode.h"
#include "records/ui/RecordGridModel.h"
#include "records/ui/RecordSort.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace sdx::records::test {
namespace {

// Three songs whose ascending orders all differ, so a sort by the wrong field shows. Title gives
// alpha, Bravo, Charlie; FileSize gives alpha, Charlie, Bravo; StyleID gives Charlie, Bravo,
// alpha; and they are stored as Bravo, alpha, Charlie.
class RecordSortTest : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        addSong("Bravo", 300, 2, "second");
        addSong("alpha", 100, 3, "");
        addSong("Charlie", 200, 1, "first");
    }
    void addSong(const char* title, int size, int style, const char* comment)
    {
        catalogue.addRecord(
            { { QStringLiteral("Title"), QString::fromUtf8(title) }, { QStringLiteral("FileSize"), size },
                { QStringLiteral("StyleID"), style }, { QStringLiteral("Comments"), QString::fromUtf8(comment) } });
    }
    // Looks the sorter up among the page's children, so the page has to be open first.
    RecordSort& sorter() { return *page->findChild<RecordSort*>(); }
    void doubleClickLabel(int index)
    {
        QLabel* label = page->lblLabels(index);
        ASSERT_NE(label, nullptr);
        QTest::mouseDClick(label, Qt::LeftButton);
    }
    void clickHeader(int column)
    {
        page->tabAnsicht()->setCurrentIndex(1);
        QHeaderView* header = page->grdTable()->horizontalHeader();
        // The viewport is the widget that takes a header's mouse events. The click aims at the
        // middle of the section, because near an edge it could be taken as the start of a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }
    QStringList titles()
    {
        QStringList out;
        catalogue::Recordset& set = rs();
        // Walking the set moves the page's current record, so the position is noted and restored
        // afterwards. A negative position means there was no current record to return to.
        const int here = set.absolutePosition();
        for (set.moveFirst(); !set.eof(); set.moveNext())
            out << set.value(QStringLiteral("Title")).toString();
        if (here >= 0)
            set.setAbsolutePosition(here);
        return out;
    }
};

TEST_F(RecordSortTest, LabelSortsAscendingOrDescendingByTheSortButton)
{
    openPage();
    doubleClickLabel(0); // "Title:"
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[Title] Asc"));
    EXPECT_EQ(title(), QStringLiteral("alpha")); // the first record of the new order is current
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of 3"));
    EXPECT_EQ(titles(), (QStringList { "alpha", "Bravo", "Charlie" })); // letter case does not order
    // The same label now sorts downwards; the flag is read at the time of the double click.
    bSort = true;
    doubleClickLabel(0);
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[Title] Desc"));
    EXPECT_EQ(titles(), (QStringList { "Charlie", "Bravo", "alpha" }));
}

TEST_F(RecordSortTest, StyleSortsByTheListsIdAndCommentSortsNothing)
{
    openPage();
    doubleClickLabel(3); // the visible "Style:"
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[StyleID] Asc"));
    EXPECT_EQ(titles(), (QStringList { "Charlie", "Bravo", "alpha" }));
    doubleClickLabel(7); // "Comment:"
    // The key of the style sort is still there, so the double click on the comment label neither
    // sorted nor cleared anything.
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[StyleID] Asc"));
    EXPECT_EQ(titles(), (QStringList { "Charlie", "Bravo", "alpha" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(RecordSortTest, HeaderSortsByTheColumnsField)
{
    openPage();
    bSort = true;
    clickHeader(3); // "FileSize"
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[FileSize] Desc"));
    EXPECT_EQ(titles(), (QStringList { "Bravo", "Charlie", "alpha" }));
    EXPECT_EQ(page->gridModel()->rowCount(), 3);
    // Column 6 shows the title. Bravo has the largest size, 300, so the grid has to list it first
    // after the descending sort.
    EXPECT_EQ(page->gridModel()->index(0, 6).data().toString(), QStringLiteral("Bravo"));
}

TEST_F(RecordSortTest, SortingKeepsTheFoundSet)
{
    openPage();
    click(RecordCommand::SearchEnter);
    // All three titles are found although just alpha ends in an a, so text after the pattern is
    // allowed: Bravo and Charlie have their a further inside.
    page->txtFields(0)->setText(QStringLiteral("*a"));
    click(RecordCommand::Search);
    ASSERT_EQ(rs().recordCount(), 3);
    page->action(RecordCommand::SearchEnter)->trigger();
    // Asks for an r as second letter. Bravo has one, while the r of Charlie is its fourth letter.
    page->txtFields(0)->setText(QStringLiteral("?r"));
    click(RecordCommand::Search);
    ASSERT_EQ(titles(), (QStringList { "Bravo" }));
    doubleClickLabel(9); // "File Size:"
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[FileSize] Asc"));
    // A sort that reopened the whole table would bring back all three records here.
    EXPECT_EQ(titles(), (QStringList { "Bravo" }));
    EXPECT_EQ(caption(), QStringLiteral(" Record: 1 of one found record"));
}

TEST_F(RecordSortTest, WhileEditingALabelSortsNothingAndAHeaderKeepsTheEdit)
{
    openPage();
    click(RecordCommand::Edit);
    page->txtFields(0)->setText(QStringLiteral("Bravo changed"));
    doubleClickLabel(0);
    EXPECT_EQ(sorter().lastSortKey(), QString());
    EXPECT_TRUE(page->editInProgress());
    // The list view cannot be reached while editing, but a header click still sorts.
    emit page->gridHeaderClicked(6);
    EXPECT_EQ(sorter().lastSortKey(), QStringLiteral("[Title] Asc"));
    EXPECT_TRUE(page->editInProgress());
    EXPECT_EQ(title(), QStringLiteral("Bravo changed"));
    EXPECT_TRUE(enabled(RecordCommand::Update));
    click(RecordCommand::Update);
    // The size 300 belongs to Bravo, so the update reached the record being edited and not alpha,
    // which the sort by title puts first.
    EXPECT_EQ(stored(QStringLiteral("Bravo changed"), QStringLiteral("FileSize")).toInt(), 300);
}

} // namespace
} // namespace sdx::records::test
