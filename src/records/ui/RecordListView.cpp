/*
 * Keeps a table view and a record source's current set in step, in both directions. The set's
 * position goes through followCurrentRecord() into the model's marked row and the selection; a row
 * chosen in the view goes through rowChosen() back to the set. Rows are read again only while the
 * view is shown; a change heard at other times just marks the model stale until setShown(true)
 * reloads it. Reloading has to come before following, since a stale model gets neither marker nor
 * selection.
 */
#include "records/ui/RecordListView.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "records/DisplayFormat.h"
#include "records/GridColumns.h"
#include "records/ui/RecordGridModel.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

#include <algorithm>

namespace sdx::records {

RecordListView::RecordListView(catalogue::RecordSource& source, QWidget* parent)
    : ShownColumnsView<QTableView>(parent)
    , m_source(source)
{
    setObjectName(QStringLiteral("grdTable"));
    m_model = new RecordGridModel(source, this);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(false);
    setWordWrap(false);
    // Uniform rows: the view never asks for every row's height on a large set.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(18);
    horizontalHeader()->setSectionsClickable(true);
    const QList<GridColumn>& columns = gridColumns();
    for (int c = 0; c < columns.size(); ++c)
        setColumnHidden(c, !columns[c].shown);
    fitColumnsToTypicalContent();
    setEnabled(false);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { rowChosen(current.row()); });
}

// Dates and times are formatted at call time from sample values, so their width follows the
// regional format; the other columns use the fixed sample of their definition.
QString RecordListView::typicalText(int column)
{
    const GridColumn& c = gridColumns().at(column);
    if (c.field == QStringLiteral("LastDate"))
        return displayText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), catalogue::dbDate);
    if (c.field == QStringLiteral("LengthTime"))
        return displayText(QTime(0, 58, 58), catalogue::dbDate);
    return c.typical;
}

void RecordListView::fitColumnsToTypicalContent()
{
    // Room for the cell's margins and the header's sort indicator.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 16;
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics captions = horizontalHeader()->fontMetrics();
    const QList<GridColumn>& columns = gridColumns();
    for (int c = 0; c < columns.size(); ++c) {
        if (!columns[c].shown)
            continue;
        // Cells and captions have fonts of their own, so each text is measured with its own
        // metrics and the wider one wins: 70 and 50 pixels with a padding of 22 give 92.
        const int content
            = std::max(cells.horizontalAdvance(typicalText(c)), captions.horizontalAdvance(columns[c].caption));
        setColumnWidth(c, content + padding);
    }
}

void RecordListView::setGroupColumn(const QString& field)
{
    const QList<GridColumn>& columns = gridColumns();
    int column = -1;
    for (int c = 0; c < columns.size(); ++c) {
        if (!field.isEmpty() && columns[c].field == field)
            column = c;
    }
    if (column == m_groupColumn)
        return;
    QHeaderView* header = horizontalHeader();
    // The former group column goes home before a new one moves, so a column's logical index is
    // also its home position: column 5 shown at 0 returns to 5, and columns 0 to 4, pushed to 1 to
    // 5, slide back.
    if (m_groupColumn >= 0) {
        header->moveSection(header->visualIndex(m_groupColumn), m_groupColumn);
        setColumnHidden(m_groupColumn, !columns[m_groupColumn].shown);
    }
    m_groupColumn = column;
    if (column < 0)
        return;
    setColumnHidden(column, false);
    header->moveSection(header->visualIndex(column), 0);
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 16;
    setColumnWidth(column, header->fontMetrics().horizontalAdvance(columns[column].caption) + padding);
}

void RecordListView::setShown(bool shown)
{
    // Set before followCurrentRecord(), which selects nothing while m_shown is false.
    m_shown = shown;
    setEnabled(shown);
    if (!shown)
        return;
    // Read afresh each time the page is shown: other windows (an update run, the file
    // operations) change records without handing the page a new set.
    m_model->reload();
    followCurrentRecord();
}

void RecordListView::setChanged()
{
    m_model->markStale();
    if (m_shown) {
        m_model->reload();
        followCurrentRecord();
    }
}

void RecordListView::followCurrentRecord()
{
    const catalogue::Recordset* rs = m_source.recordset();
    const int row = rs ? rs->absolutePosition() : -1;
    m_model->setCurrentRow(m_model->stale() ? -1 : row);
    if (!m_shown || m_model->stale())
        return;
    // setCurrentIndex() emits currentRowChanged at once, which runs rowChosen(); the flag makes it
    // return, so following the set does not move the set.
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The current index needs a visible column, as scrollTo() does nothing for a hidden one.
        // With columns 0 and 1 hidden this picks 2; the search stops at the last column.
        int column = 0;
        while (column < m_model->columnCount() - 1 && isColumnHidden(column))
            ++column;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    m_following = false;
}

void RecordListView::rowChosen(int row)
{
    catalogue::Recordset* rs = m_source.recordset();
    if (m_following || row < 0 || !rs || m_model->stale())
        return;
    // The record being edited cannot be left from here.
    if (rs->editMode() != catalogue::dbEditNone || rs->absolutePosition() == row)
        return;
    // The model reads a copy of the set in the same order: its row is the set's position.
    runStep(kOopsText, objectName(), [&] { rs->setAbsolutePosition(row); });
}

} // namespace sdx::records
