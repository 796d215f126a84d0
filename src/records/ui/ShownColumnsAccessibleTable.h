#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QModelIndex>
#include <QPointer>

#include <map>
#include <tuple>

class QHeaderView;
class QTableView;

namespace sdx::records {

// The accessible interface of a table view that shows a screen reader only the
// columns the view shows. Its children are laid out as Qt lays out a table's: a grid
// of (header row + rows) x (header column + shown columns), the corner first; the
// row headers and the column header row are there only while their header is.
// Child interfaces are made on demand and kept until the model changes.
class ShownColumnsAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    enum class Part { Corner, ColumnHeader, RowHeader, Cell };

    explicit ShownColumnsAccessibleTable(QTableView* view);
    ~ShownColumnsAccessibleTable() override;

    QTableView* view() const;
    QHeaderView* columnHeaderView() const; // null while hidden
    QHeaderView* rowHeaderView() const; // null while hidden
    // Model column of a shown column (-1 for none) and back.
    int modelColumn(int shownColumn) const;
    int shownColumn(int modelColumn) const;
    // The child index of a model index's cell; -1 when its column is hidden.
    int childIndexOf(const QModelIndex& index) const;
    // Child interface of one part (made on first use); row/column in model numbers.
    QAccessibleInterface* part(Part kind, int row, int column) const;

    // QAccessibleInterface
    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    QList<int> shownModelColumns() const;
    bool select(int row, int column, bool on);
    void dropParts();

    QPointer<QTableView> m_view;
    mutable std::map<std::tuple<Part, int, int>, QAccessible::Id> m_parts;
};

} // namespace sdx::records
