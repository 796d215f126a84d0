/*
 * Marks a table view with a dynamic property and installs one accessibility factory that answers
 * only for marked views. The announce functions look up the view's interface, turn a model index
 * into its child number and send the event with that number. exposeOnlyShownColumns has to run
 * first: without its interface the lookup gives null and nothing is announced.
 */
#include "records/ui/ShownColumnsView.h"

#include "records/ui/ShownColumnsAccessibleTable.h"

#include <QAccessible>

namespace sdx::records {
namespace {

constexpr char kShownColumnsOnly[] = "sdxShownColumnsOnly";

QAccessibleInterface* shownColumnsFactory(const QString&, QObject* object)
{
    auto* view = qobject_cast<QTableView*>(object);
    if (view && view->property(kShownColumnsOnly).toBool())
        return new ShownColumnsAccessibleTable(view);
    // Null passes the object on to the next factory, so unmarked views keep their usual interface.
    return nullptr;
}

ShownColumnsAccessibleTable* accessibleTableOf(QTableView* view)
{
    return dynamic_cast<ShownColumnsAccessibleTable*>(QAccessible::queryAccessibleInterface(view));
}

void announce(QTableView* view, const QModelIndex& index, QAccessible::Event type)
{
    ShownColumnsAccessibleTable* table = accessibleTableOf(view);
    // With both headers there and columns 0 and 2 of three shown, the cell at row 0, column 2 is
    // child 5 (1 * 3 + 2); counting the hidden column would give 7.
    const int child = table ? table->childIndexOf(index) : -1;
    if (child < 0)
        return;
    QAccessibleEvent event(view, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

// The first of some cells in a shown column (a selected row starts with any column).
QModelIndex firstShown(const QTableView* view, const QItemSelection& cells)
{
    for (const QItemSelectionRange& range : cells) {
        // A row selected over columns 0 to 4 with column 0 hidden gives column 1; cells in hidden
        // columns alone give an invalid index.
        for (int column = range.left(); column <= range.right(); ++column) {
            if (!view->isColumnHidden(column))
                return range.model()->index(range.top(), column, range.parent());
        }
    }
    return {};
}

} // namespace

void exposeOnlyShownColumns(QTableView* view)
{
    // Factories installed later are asked first, so this one comes before Qt's own.
    static const bool installed = [] {
        QAccessible::installFactory(&shownColumnsFactory);
        return true;
    }();
    (void)installed;
    view->setProperty(kShownColumnsOnly, true);
    // The property must be set before this query, since the factory reads it when an interface is
    // made. An older interface is cached by Qt and would be returned again unless deleted.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<ShownColumnsAccessibleTable*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announceCurrentCell(QTableView* view, const QModelIndex& current)
{
    if (QAccessible::isActive() && current.isValid() && view->hasFocus())
        announce(view, current, QAccessible::Focus);
}

void announceSelectionChange(QTableView* view, const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!QAccessible::isActive())
        return;
    announce(view, firstShown(view, selected), QAccessible::SelectionAdd);
    announce(view, firstShown(view, deselected), QAccessible::SelectionRemove);
}

} // namespace sdx::records
