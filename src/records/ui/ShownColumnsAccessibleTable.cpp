/*
 * Presents a QTableView to assistive tools as a table that holds only the columns on show. Callers
 * speak in shown column numbers, while the parts and the model use model numbers;
 * shownModelColumns is the one list from which both directions are worked out. Children are
 * numbered row by row, with the header row and header column counted in when they are visible, and
 * child and indexOfChild must stay exact inverses of each other. Parts are made on demand by
 * part(), kept in m_parts under their kind and model position, and dropped together when the model
 * changes or the table goes.
 */
#include "records/ui/ShownColumnsAccessibleTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QWidget>
#include <QWindow>

namespace sdx::records {
namespace {

using Part = ShownColumnsAccessibleTable::Part;

// An accessible text wins as soon as the model returns one, even an empty one; the display value
// is used only when the role gives an invalid variant.
QString itemText(const QVariant& accessible, const QVariant& display)
{
    return accessible.isValid() ? accessible.toString() : display.toString();
}

// One child of the table: the corner, a header cell or a data cell. It holds model
// numbers, so a column hidden or shown later never makes it name another column.
class TablePart : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // The number that a kind does not use is passed as -1: the row for a column header, the column
    // for a row header, both for the corner.
    TablePart(const ShownColumnsAccessibleTable* table, Part kind, int row, int column)
        : m_table(table)
        , m_view(table->view())
        , m_kind(kind)
        , m_row(row)
        , m_column(column)
    {
    }

    // Worked out afresh on each call, because a client may hold a part after its row has gone or
    // its column was hidden. The other methods ask this before they touch the model.
    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        const QAbstractItemModel* model = m_view->model();
        // The upper bound matters as well as the sign: a part for row 5 becomes invalid once the
        // model has only 5 rows, 0 to 4.
        const bool rowThere = m_row >= 0 && m_row < model->rowCount(m_view->rootIndex());
        const bool columnShown
            = m_column >= 0 && m_column < model->columnCount(m_view->rootIndex()) && !m_view->isColumnHidden(m_column);
        switch (m_kind) {
        case Part::Corner:
            return true;
        case Part::ColumnHeader:
            return columnShown;
        case Part::RowHeader:
            return rowThere;
        case Part::Cell:
            return rowThere && columnShown;
        }
        return false;
    }
    // There is no QObject behind a part, so Qt can find it only by the id it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        // Asks Qt for the view's interface instead of returning m_table, so a destroyed view gives
        // null and not a stale pointer.
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QAbstractItemModel* model = m_view->model();
        const bool name = t == QAccessible::Name;
        if (!name && t != QAccessible::Description)
            return {};
        // Only a name falls back to the display text. A description without its own role value
        // stays empty, so the same words are not read out twice.
        const int accessibleRole = name ? Qt::AccessibleTextRole : Qt::AccessibleDescriptionRole;
        switch (m_kind) {
        case Part::Corner:
            return {};
        case Part::ColumnHeader:
        case Part::RowHeader: {
            const Qt::Orientation o = m_kind == Part::ColumnHeader ? Qt::Horizontal : Qt::Vertical;
            const int section = m_kind == Part::ColumnHeader ? m_column : m_row;
            return itemText(model->headerData(section, o, accessibleRole),
                name ? model->headerData(section, o, Qt::DisplayRole) : QVariant());
        }
        case Part::Cell: {
            const QModelIndex index = modelIndex();
            return itemText(index.data(accessibleRole), name ? index.data(Qt::DisplayRole) : QVariant());
        }
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override { }

    // Screen coordinates, as the accessibility interface expects. Each kind is measured in the
    // widget that paints it and then mapped to global.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        switch (m_kind) {
        case Part::Corner: {
            const QHeaderView* rows = m_view->verticalHeader();
            const QHeaderView* columns = m_view->horizontalHeader();
            // The frame lies outside both headers, so the corner starts one frame width in from
            // the view's edge.
            const QPoint origin = m_view->mapToGlobal(QPoint(m_view->frameWidth(), m_view->frameWidth()));
            return QRect(origin, QSize(rows->width(), columns->height()));
        }
        case Part::ColumnHeader: {
            const QHeaderView* header = m_view->horizontalHeader();
            // The viewport position already takes scrolling into account, so a header scrolled off
            // to the left gets a negative x before mapping.
            const QPoint at = header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
            return QRect(at, QSize(header->sectionSize(m_column), header->height()));
        }
        case Part::RowHeader: {
            const QHeaderView* header = m_view->verticalHeader();
            const QPoint at = header->viewport()->mapToGlobal(QPoint(0, header->sectionViewportPosition(m_row)));
            return QRect(at, QSize(header->width(), header->sectionSize(m_row)));
        }
        case Part::Cell: {
            // visualRect is relative to the view's viewport, not to the view, hence the mapping
            // through the viewport.
            const QRect r = m_view->visualRect(modelIndex());
            return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        }
        return {};
    }

    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case Part::Corner:
            return QAccessible::PushButton;
        case Part::ColumnHeader:
            return QAccessible::ColumnHeader;
        case Part::RowHeader:
            return QAccessible::RowHeader;
        case Part::Cell:
            break;
        }
        return QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // Has to come first: the lines below use m_view and its model without testing them again.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.disabled = !m_view->isEnabled();
        // Headers and the corner report no more than whether they are enabled; selection, focus
        // and scrolling out of sight are told for data cells only.
        if (m_kind != Part::Cell)
            return s;
        const QModelIndex index = modelIndex();
        const QRect shown = m_view->viewport()->rect();
        // A cell scrolled out of the viewport still exists and stays valid; it is only marked as
        // not visible.
        s.invisible = !m_view->visualRect(index).intersects(shown);
        if (m_view->selectionMode() != QAbstractItemView::NoSelection) {
            s.selectable = true;
            s.selected = isSelected();
            // Every selection mode other than none and single lets more than one cell be selected.
            s.multiSelectable = m_view->selectionMode() != QAbstractItemView::SingleSelection;
        }
        s.focusable = true;
        // The current cell counts as focused only while the view itself has the keyboard focus.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Headers and the corner are not offered as table cells, though the class implements that
        // interface for all kinds.
        if (type == QAccessible::TableCellInterface && m_kind == Part::Cell)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        // The validity test guards modelIndex(), which needs both the view and its model.
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(modelIndex());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        // m_view is tested before m_table is used, since the table pointer may be followed only
        // while the view lives. A hidden header gives an empty list.
        if (!m_view || !m_table->columnHeaderView())
            return {};
        return { m_table->part(Part::ColumnHeader, -1, m_column) };
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override
    {
        if (!m_view || !m_table->rowHeaderView())
            return {};
        return { m_table->part(Part::RowHeader, m_row, -1) };
    }
    // Turned into the shown number, so it changes when a column to the left is hidden or shown; -1
    // while the column itself is hidden. Rows need no such step, as their numbers are the model's.
    int columnIndex() const override { return m_view ? m_table->shownColumn(m_column) : -1; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    bool belongsTo(const ShownColumnsAccessibleTable* table) const { return table == m_table; }
    Part kind() const { return m_kind; }
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    // Precondition: the view and its model exist.
    QModelIndex modelIndex() const { return m_view->model()->index(m_row, m_column, m_view->rootIndex()); }

    // The table owns its parts and drops them before it goes; m_view says whether the
    // view (and so the table) still lives.
    const ShownColumnsAccessibleTable* m_table;
    QPointer<QTableView> m_view;
    Part m_kind;
    int m_row;
    int m_column;
};

} // namespace

ShownColumnsAccessibleTable::ShownColumnsAccessibleTable(QTableView* view)
    : QAccessibleWidget(view, QAccessible::Table)
    , m_view(view)
{
}

// The parts hold a plain pointer to this table, so they must go before it does.
ShownColumnsAccessibleTable::~ShownColumnsAccessibleTable()
{
    dropParts();
}

void ShownColumnsAccessibleTable::dropParts()
{
    // Qt owns the registered interfaces, so they are deleted through their ids and never with
    // delete.
    for (const auto& [key, id] : m_parts)
        QAccessible::deleteAccessibleInterface(id);
    m_parts.clear();
}

QTableView* ShownColumnsAccessibleTable::view() const
{
    return m_view;
}

QHeaderView* ShownColumnsAccessibleTable::columnHeaderView() const
{
    // Null stands for "no header row" throughout the class: child numbering, hit testing and the
    // header lists of the cells all depend on it. rowHeaderView does the same for the header
    // column.
    return m_view && !m_view->horizontalHeader()->isHidden() ? m_view->horizontalHeader() : nullptr;
}

QHeaderView* ShownColumnsAccessibleTable::rowHeaderView() const
{
    return m_view && !m_view->verticalHeader()->isHidden() ? m_view->verticalHeader() : nullptr;
}

// Built anew on each call, so hiding, showing or moving a column needs no notice to this class.
// With model columns 0 to 3 and column 1 hidden the result is 0, 2, 3; shown column 1 is then
// model column 2.
QList<int> ShownColumnsAccessibleTable::shownModelColumns() const
{
    QList<int> out;
    if (!m_view || !m_view->model())
        return out;
    // In the order the header shows them, which is the model's unless sections move.
    const QHeaderView* header = m_view->horizontalHeader();
    const int columns = m_view->model()->columnCount(m_view->rootIndex());
    for (int visual = 0; visual < columns; ++visual) {
        const int column = header->logicalIndex(visual);
        // logicalIndex gives -1 for a position the header does not have, which can happen when its
        // section count differs from the model's column count.
        if (column >= 0 && !m_view->isColumnHidden(column))
            out << column;
    }
    return out;
}

int ShownColumnsAccessibleTable::modelColumn(int shownColumn) const
{
    // Out of range numbers, negative ones included, give -1. A result of 0 or more also proves
    // that the view and its model exist, and several callers rely on that instead of testing
    // again.
    return shownModelColumns().value(shownColumn, -1);
}

int ShownColumnsAccessibleTable::shownColumn(int modelColumn) const
{
    // The inverse of modelColumn; -1 for a hidden column and for the column -1 of an invalid
    // index.
    return static_cast<int>(shownModelColumns().indexOf(modelColumn));
}

// With both headers visible and 3 shown columns, the cell in row 2 and shown column 1 is child (2
// + 1) * (3 + 1) + 1 + 1 = 14. An invalid index or a hidden column gives -1.
int ShownColumnsAccessibleTable::childIndexOf(const QModelIndex& index) const
{
    const int column = index.isValid() ? shownColumn(index.column()) : -1;
    if (column < 0)
        return -1;
    const int headerRow = columnHeaderView() ? 1 : 0;
    const int headerColumn = rowHeaderView() ? 1 : 0;
    return (index.row() + headerRow) * (columnCount() + headerColumn) + column + headerColumn;
}

// Returns the same object for the same kind and model position while it is still registered, so a
// client that asks twice gets one identity. The column is a model number here; callers translate
// before they call.
QAccessibleInterface* ShownColumnsAccessibleTable::part(Part kind, int row, int column) const
{
    const auto key = std::make_tuple(kind, row, column);
    if (auto found = m_parts.find(key); found != m_parts.end()) {
        // Looked up by id and not kept as a pointer, because Qt may have deleted the interface in
        // the meantime; a dead entry is erased and the part made again.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second))
            return known;
        m_parts.erase(found);
    }
    auto* made = new TablePart(this, kind, row, column);
    // Registering hands the part over to Qt; only the id is kept, for later lookups and for
    // dropParts.
    m_parts[key] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessible::Role ShownColumnsAccessibleTable::role() const
{
    return QAccessible::Table;
}

int ShownColumnsAccessibleTable::childCount() const
{
    if (!m_view || !m_view->model())
        return 0;
    const int headerRow = columnHeaderView() ? 1 : 0;
    const int headerColumn = rowHeaderView() ? 1 : 0;
    // Visible headers add one row and one column: 10 rows and 3 shown columns make (10 + 1) * (3 +
    // 1) = 44 children, the corner among them.
    return (rowCount() + headerRow) * (columnCount() + headerColumn);
}

// Undoes the sum in childIndexOf. With both headers and 3 shown columns the width is 4, so child
// 14 is row 3, column 2 of the whole grid, which is data row 2, shown column 1.
QAccessibleInterface* ShownColumnsAccessibleTable::child(int index) const
{
    // Also keeps the division below from dividing by zero: with a width of 0 there are no
    // children, so no index gets past this test.
    if (index < 0 || index >= childCount())
        return nullptr;
    const bool headerRow = columnHeaderView();
    const bool headerColumn = rowHeaderView();
    const int width = columnCount() + (headerColumn ? 1 : 0);
    int row = index / width;
    int column = index % width;
    // A corner exists only where both headers meet; with one of them hidden, child 0 is a header
    // cell or a data cell.
    if (headerRow && row == 0 && headerColumn && column == 0)
        return part(Part::Corner, -1, -1);
    // From here on, -1 means the header row or header column. Without that header nothing is
    // subtracted and the number cannot become negative.
    if (headerRow)
        --row;
    if (headerColumn)
        --column;
    if (row < 0)
        return part(Part::ColumnHeader, -1, modelColumn(column));
    if (column < 0)
        return part(Part::RowHeader, row, -1);
    return part(Part::Cell, row, modelColumn(column));
}

int ShownColumnsAccessibleTable::indexOfChild(const QAccessibleInterface* child) const
{
    // A null pointer or an interface of another class fails the cast, and a part made by another
    // table fails belongsTo; both give -1.
    const auto* p = dynamic_cast<const TablePart*>(child);
    if (!p || !p->belongsTo(this) || !m_view)
        return -1;
    const int headerRow = columnHeaderView() ? 1 : 0;
    const int headerColumn = rowHeaderView() ? 1 : 0;
    switch (p->kind()) {
    case Part::Corner:
        // A part may outlive a change of header visibility, so each header kind is checked against
        // what is visible now.
        return headerRow && headerColumn ? 0 : -1;
    case Part::ColumnHeader: {
        const int shown = shownColumn(p->column());
        // The header row is the first row of the grid, so the index is just the column, moved on
        // by one when the row headers are visible.
        return headerRow && shown >= 0 ? shown + headerColumn : -1;
    }
    case Part::RowHeader:
        return headerColumn && p->row() < rowCount() ? (p->row() + headerRow) * (columnCount() + headerColumn) : -1;
    case Part::Cell:
        // For a row or column the model no longer has, index() is invalid and childIndexOf answers
        // -1.
        return childIndexOf(m_view->model()->index(p->row(), p->column(), m_view->rootIndex()));
    }
    return -1;
}

QAccessibleInterface* ShownColumnsAccessibleTable::childAt(int x, int y) const
{
    if (!m_view || !m_view->model())
        return nullptr;
    const QPoint global(x, y);
    // The headers are tried before the cells because each has its own viewport. A point inside a
    // header but past its last section gives null and is not passed on to the cells.
    if (QHeaderView* header = columnHeaderView()) {
        const QPoint at = header->viewport()->mapFromGlobal(global);
        if (header->viewport()->rect().contains(at)) {
            const int column = header->logicalIndexAt(at);
            return column >= 0 && !m_view->isColumnHidden(column) ? part(Part::ColumnHeader, -1, column) : nullptr;
        }
    }
    if (QHeaderView* header = rowHeaderView()) {
        const QPoint at = header->viewport()->mapFromGlobal(global);
        if (header->viewport()->rect().contains(at)) {
            const int row = header->logicalIndexAt(at);
            return row >= 0 ? part(Part::RowHeader, row, -1) : nullptr;
        }
    }
    const QModelIndex index = m_view->indexAt(m_view->viewport()->mapFromGlobal(global));
    // Between or below the cells indexAt is invalid, its column is -1, and the result is null.
    return shownColumn(index.column()) >= 0 ? part(Part::Cell, index.row(), index.column()) : nullptr;
}

QAccessibleInterface* ShownColumnsAccessibleTable::focusChild() const
{
    if (!m_view)
        return nullptr;
    const QModelIndex current = m_view->currentIndex();
    // Without a current cell, or with the current one in a hidden column, the question goes to the
    // base class.
    if (shownColumn(current.column()) >= 0)
        return part(Part::Cell, current.row(), current.column());
    return QAccessibleWidget::focusChild();
}

void* ShownColumnsAccessibleTable::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ShownColumnsAccessibleTable::cellAt(int row, int column) const
{
    // The row keeps its number while the column is turned from shown to model, since part() is
    // keyed by model numbers.
    const int model = modelColumn(column);
    if (model < 0 || row < 0 || row >= rowCount())
        return nullptr;
    return part(Part::Cell, row, model);
}

int ShownColumnsAccessibleTable::selectedCellCount() const
{
    return static_cast<int>(selectedCells().size());
}

QList<QAccessibleInterface*> ShownColumnsAccessibleTable::selectedCells() const
{
    QList<QAccessibleInterface*> out;
    if (!m_view || !m_view->selectionModel())
        return out;
    // Selecting a whole row also selects its hidden columns in the selection model. They are left
    // out here, so the count agrees with the cells a client can reach.
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes()) {
        if (shownColumn(index.column()) >= 0)
            out << part(Part::Cell, index.row(), index.column());
    }
    return out;
}

QString ShownColumnsAccessibleTable::columnDescription(int column) const
{
    const int model = modelColumn(column);
    // Past this point the view and its model are known to exist, because modelColumn found a
    // column.
    if (model < 0)
        return {};
    const QAbstractItemModel* m = m_view->model();
    return itemText(m->headerData(model, Qt::Horizontal, Qt::AccessibleTextRole), m->headerData(model, Qt::Horizontal));
}

QString ShownColumnsAccessibleTable::rowDescription(int row) const
{
    // rowCount is 0 without a view or model, so this range test covers those cases too.
    if (row < 0 || row >= rowCount())
        return {};
    const QAbstractItemModel* m = m_view->model();
    return itemText(m->headerData(row, Qt::Vertical, Qt::AccessibleTextRole), m->headerData(row, Qt::Vertical));
}

int ShownColumnsAccessibleTable::selectedColumnCount() const
{
    return static_cast<int>(selectedColumns().size());
}

int ShownColumnsAccessibleTable::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

int ShownColumnsAccessibleTable::columnCount() const
{
    return static_cast<int>(shownModelColumns().size());
}

int ShownColumnsAccessibleTable::rowCount() const
{
    return m_view && m_view->model() ? m_view->model()->rowCount(m_view->rootIndex()) : 0;
}

QList<int> ShownColumnsAccessibleTable::selectedColumns() const
{
    QList<int> out;
    const QList<int> shown = shownModelColumns();
    for (int c = 0; c < shown.size(); ++c) {
        // The position in the list is the shown column number, and that is what the caller gets,
        // not the model number.
        if (isColumnSelected(c))
            out << c;
    }
    return out;
}

QList<int> ShownColumnsAccessibleTable::selectedRows() const
{
    QList<int> out;
    if (!m_view || !m_view->selectionModel())
        return out;
    // The selection model lists only rows that are selected in full, so a few selected cells do
    // not make their row count.
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        out << index.row();
    return out;
}

bool ShownColumnsAccessibleTable::isColumnSelected(int column) const
{
    const int model = modelColumn(column);
    return model >= 0 && m_view->selectionModel()
        && m_view->selectionModel()->isColumnSelected(model, m_view->rootIndex());
}

bool ShownColumnsAccessibleTable::isRowSelected(int row) const
{
    return m_view && m_view->selectionModel() && m_view->selectionModel()->isRowSelected(row, m_view->rootIndex());
}

// Shared by the four select and unselect calls. A negative column means the whole row; otherwise
// the column is a model number and the row is ignored. Returns false when the view's mode or
// behaviour does not allow the change, or when the row or column does not exist.
bool ShownColumnsAccessibleTable::select(int row, int column, bool on)
{
    if (!m_view || !m_view->selectionModel() || m_view->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const bool wholeRow = column < 0;
    const QAbstractItemView::SelectionBehavior behaviour = m_view->selectionBehavior();
    // A view that selects by columns refuses rows and the other way round; one that selects single
    // items accepts both.
    if ((wholeRow && behaviour == QAbstractItemView::SelectColumns)
        || (!wholeRow && behaviour == QAbstractItemView::SelectRows))
        return false;
    // One index is enough, as the Rows or Columns flag widens it to the full line. A column is
    // addressed through row 0, so it cannot be selected while the model has no rows.
    const QModelIndex index = m_view->model()->index(wholeRow ? row : 0, wholeRow ? 0 : column, m_view->rootIndex());
    if (!index.isValid())
        return false;
    QItemSelectionModel::SelectionFlags flags = on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    // The selection model does not know the view's single selection mode, so the old selection has
    // to be cleared here.
    if (on && m_view->selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::Clear;
    flags |= wholeRow ? QItemSelectionModel::Rows : QItemSelectionModel::Columns;
    m_view->selectionModel()->select(index, flags);
    return true;
}

bool ShownColumnsAccessibleTable::selectRow(int row)
{
    return select(row, -1, true);
}

bool ShownColumnsAccessibleTable::selectColumn(int column)
{
    const int model = modelColumn(column);
    // A number outside the shown columns has to stop here, since select would read the -1 as a
    // request for a whole row.
    return model >= 0 && select(-1, model, true);
}

bool ShownColumnsAccessibleTable::unselectRow(int row)
{
    return select(row, -1, false);
}

bool ShownColumnsAccessibleTable::unselectColumn(int column)
{
    const int model = modelColumn(column);
    return model >= 0 && select(-1, model, false);
}

// The kind of change is not looked at: parts are keyed by position, and after an insert or removal
// the same position can stand for other data.
void ShownColumnsAccessibleTable::modelChange(QAccessibleTableModelChangeEvent*)
{
    // Rows or columns came or went: every part is made afresh when next asked for.
    dropParts();
}

} // namespace sdx::records
