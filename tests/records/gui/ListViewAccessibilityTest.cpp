#include "RecordPageFixture.h"

#include "records/ui/RecordSort.h"
#include "records/ui/ShownColumnsAccessibleTable.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace sdx::records::test {
namespace {

// The list view's columns a user sees, in order: what a screen reader must meet too.
const QStringList kShownCaptions
    = { "Volume", "LongName", "FileSize", "LastDate", "Tempo", "Title", "Author", "Style", "Length", "Comments",
          "Class", "CopyrightNotice", "NumberOfTracks", "MidiFormat", "TimeSign", "KeySign", "Lyrics", "LengthTime" };
const QStringList kHiddenCaptions = { "PfadFileName", "DuplicateTitle", "StyleID", "ClassID" };
constexpr int kTitleColumn = 5; // among the shown columns
constexpr int kFileSizeColumn = 2; // among the shown columns
constexpr int kModelTitleColumn = 6; // of the list view's model

// Values only the hidden columns hold.
const QString kHiddenPath = QStringLiteral("/hidden/folder/");
constexpr int kHiddenDuplicate = 7001;
constexpr int kHiddenStyleId = 7002;
constexpr int kHiddenClassId = 7003;

class ListViewAccessibilityTest : public RecordPageFixture
{
protected:
    void addSong(const QString& title, int size)
    {
        catalogue.addRecord({ { QStringLiteral("Title"), title }, { QStringLiteral("FileSize"), size },
            { QStringLiteral("PfadFileName"), kHiddenPath }, { QStringLiteral("DuplicateTitle"), kHiddenDuplicate },
            { QStringLiteral("StyleID"), kHiddenStyleId }, { QStringLiteral("ClassID"), kHiddenClassId } });
    }
    void showListView()
    {
        page->tabAnsicht()->setCurrentIndex(1);
        QApplication::processEvents();
    }
    QAccessibleInterface* grid() const { return QAccessible::queryAccessibleInterface(page->grdTable()); }
    QAccessibleTableInterface* table() const { return grid() ? grid()->tableInterface() : nullptr; }
    QString cellText(int row, int column) const
    {
        QAccessibleInterface* cell = table()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
    }
    void clickHeader(int modelColumn)
    {
        QHeaderView* header = page->grdTable()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(modelColumn) + header->sectionSize(modelColumn) / 2,
                header->height() / 2));
    }
};

// All a screen reader can read from the grid by walking its children.
QStringList everyChildText(QAccessibleInterface* grid, QList<QAccessible::Role> roles = {})
{
    QStringList out;
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface* child = grid->child(i);
        if (!child)
            continue;
        if (roles.isEmpty() || roles.contains(child->role()))
            out << child->text(QAccessible::Name);
    }
    return out;
}

TEST_F(ListViewAccessibilityTest, OnlyTheShownColumnsReachAScreenReaderInTheirOrder)
{
    addSong(QStringLiteral("Abendlied"), 300);
    addSong(QStringLiteral("Bolero"), 100);
    openPage();
    showListView();
    QAccessibleInterface* view = grid();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Table);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("List View"));
    QAccessibleTableInterface* t = table();
    ASSERT_NE(t, nullptr);

    // The table's own account: columns, captions, rows.
    ASSERT_EQ(t->columnCount(), kShownCaptions.size());
    EXPECT_EQ(t->rowCount(), 2);
    for (int c = 0; c < kShownCaptions.size(); ++c)
        EXPECT_EQ(t->columnDescription(c), kShownCaptions[c]) << c;
    EXPECT_EQ(t->columnDescription(kShownCaptions.size()), QString());
    EXPECT_EQ(t->cellAt(0, kShownCaptions.size()), nullptr);

    // Every cell shows what the grid shows in that column and knows its header.
    QAbstractItemModel* model = page->grdTable()->model();
    int shown = 0;
    for (int modelColumn = 0; modelColumn < model->columnCount(); ++modelColumn) {
        if (page->grdTable()->isColumnHidden(modelColumn))
            continue;
        SCOPED_TRACE(kShownCaptions[shown].toStdString());
        for (int row = 0; row < 2; ++row) {
            QAccessibleInterface* cell = t->cellAt(row, shown);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name), model->index(row, modelColumn).data().toString());
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->rowIndex(), row);
            EXPECT_EQ(place->columnIndex(), shown);
            ASSERT_EQ(place->columnHeaderCells().size(), 1);
            EXPECT_EQ(place->columnHeaderCells().first()->text(QAccessible::Name), kShownCaptions[shown]);
            EXPECT_EQ(cell->parent(), view);
            EXPECT_EQ(view->child(view->indexOfChild(cell)), cell);
        }
        ++shown;
    }
    EXPECT_EQ(cellText(0, kTitleColumn), QStringLiteral("Abendlied"));
    EXPECT_EQ(cellText(1, kFileSizeColumn), QStringLiteral("100"));

    // Walking the children: a header row, a row header per record, nothing hidden.
    EXPECT_EQ(view->childCount(), (2 + 1) * (kShownCaptions.size() + 1));
    EXPECT_EQ(everyChildText(view, { QAccessible::ColumnHeader }), kShownCaptions);
    EXPECT_EQ(everyChildText(view, { QAccessible::RowHeader }).size(), 2);
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(view->indexOfChild(child), i) << i;
        EXPECT_EQ(child->parent(), view) << i;
    }
    const QStringList everything = everyChildText(view);
    for (const QString& hidden : kHiddenCaptions)
        EXPECT_FALSE(everything.contains(hidden)) << hidden.toStdString();
    for (const QString& value : { kHiddenPath, QString::number(kHiddenDuplicate), QString::number(kHiddenStyleId),
             QString::number(kHiddenClassId) })
        EXPECT_FALSE(everything.contains(value)) << value.toStdString();
    EXPECT_TRUE(everything.contains(QStringLiteral("Bolero")));

    // The grid itself is as before: the hidden columns are there, only not shown.
    EXPECT_EQ(model->columnCount(), kShownCaptions.size() + kHiddenCaptions.size());
    EXPECT_TRUE(page->grdTable()->isColumnHidden(1));
}

TEST_F(ListViewAccessibilityTest, TheCurrentRecordAndSortingReachAScreenReader)
{
    addSong(QStringLiteral("Bravo"), 300);
    addSong(QStringLiteral("alpha"), 100);
    addSong(QStringLiteral("Charlie"), 200);
    openPage();
    showListView();
    QTableView* view = page->grdTable();
    view->activateWindow();
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    // The child a focus change names (offscreen no screen reader listens, so the
    // announcement itself is not sent): it must be the current cell.
    auto announcedCell = [&]() -> QAccessibleInterface* {
        auto* announcer = dynamic_cast<ShownColumnsAccessibleTable*>(grid());
        return announcer ? grid()->child(announcer->childIndexOf(view->currentIndex())) : nullptr;
    };

    // Sorting by a click on "FileSize": the screen reader reads the new order.
    clickHeader(3);
    EXPECT_EQ(page->findChild<RecordSort*>()->lastSortKey(), QStringLiteral("[FileSize] Asc"));
    EXPECT_EQ(cellText(0, kTitleColumn), QStringLiteral("alpha"));
    EXPECT_EQ(cellText(1, kTitleColumn), QStringLiteral("Charlie"));
    EXPECT_EQ(cellText(2, kTitleColumn), QStringLiteral("Bravo"));
    EXPECT_EQ(cellText(2, kFileSizeColumn), QStringLiteral("300"));
    EXPECT_EQ(table()->columnCount(), kShownCaptions.size());

    // Down arrow: the next record becomes current and the focused cell is its own.
    view->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(title(), QStringLiteral("Charlie"));
    QAccessibleInterface* focused = grid()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(focused->tableCellInterface()->columnIndex(), 0); // the first shown column holds the grid's cursor
    EXPECT_EQ(focused->text(QAccessible::Name), view->model()->index(1, 0).data().toString());
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    EXPECT_EQ(announcedCell(), focused);
    EXPECT_EQ(table()->selectedRows(), QList<int> { 1 });

    // A row chosen with the mouse: the cell under the pointer is the one read.
    const QRect bravo = view->visualRect(view->model()->index(2, kModelTitleColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bravo.center());
    EXPECT_EQ(title(), QStringLiteral("Bravo"));
    const QPoint global = view->viewport()->mapToGlobal(bravo.center());
    QAccessibleInterface* under = grid()->childAt(global.x(), global.y());
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->text(QAccessible::Name), QStringLiteral("Bravo"));
    EXPECT_EQ(under->tableCellInterface()->columnIndex(), kTitleColumn);
    // The record's row is current again, its cursor back in the first shown column.
    focused = grid()->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(announcedCell(), focused);
}

} // namespace
} // namespace sdx::records::test
