#pragma once

#include <QAbstractItemView>
#include <QItemSelection>
#include <QModelIndex>
#include <QTableView>

#include <type_traits>
#include <utility>

namespace sdx::records {

// Screen readers meet a table view through its accessible interface. Qt's own one
// lists every column of the model, the hidden ones too (their captions and values);
// a view given this one (see ShownColumnsAccessibleTable) exposes only the columns it
// shows, in the order it shows them. Call it before the view's interface is used: an
// interface made before is dropped, so the next query makes the new one.
void exposeOnlyShownColumns(QTableView* view);

// A focus or selection change, announced with the cell's place among the shown
// columns (the numbering of the view's accessible children).
void announceCurrentCell(QTableView* view, const QModelIndex& current);
void announceSelectionChange(QTableView* view, const QItemSelection& selected, const QItemSelection& deselected);

// A table view (QTableView, QTableWidget) whose hidden columns stay hidden from
// screen readers as well.
template <class TableView> class ShownColumnsView : public TableView
{
public:
    template <class... Args>
    requires std::is_constructible_v<TableView, Args...>
    explicit ShownColumnsView(Args&&... args)
        : TableView(std::forward<Args>(args)...)
    {
        exposeOnlyShownColumns(this);
    }

protected:
    // QTableView's own versions announce the cell by the model's column number, which
    // names another child once columns are hidden; they do nothing else.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        announceCurrentCell(this, current);
        QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        announceSelectionChange(this, selected, deselected);
        QAbstractItemView::selectionChanged(selected, deselected);
    }
};

} // namespace sdx::records
