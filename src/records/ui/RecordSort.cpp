/*
 * Re-sorts the page's recordset when a label is double-clicked or a grid header is clicked. Both
 * routes translate the click into a field name and meet in reorder, which opens a sorted set from
 * the current one and hands it to the page's record source. The last field and direction are
 * remembered for the header's indicator and forgotten when a set arrives from elsewhere. A label
 * sort is refused during an edit, while a header sort carries the edit of an existing record over
 * to the new set.
 */
#include "records/ui/RecordSort.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "records/GridColumns.h"
#include "records/SortKey.h"
#include "records/WaitPointer.h"
#include "records/ui/RecordPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace sdx::records {
namespace {

// What the inputs show, to be put back after the page showed the record afresh.
struct InputSnapshot
{
    // Only the member that suits the widget's kind is filled; the others keep their defaults, and
    // restore picks by the same kinds.
    QWidget* input = nullptr;
    QString text;
    int index = -1;
    Qt::CheckState check = Qt::Unchecked;
};

QList<InputSnapshot> snapshot(const QList<QWidget*>& inputs)
{
    QList<InputSnapshot> result;
    for (QWidget* input : inputs) {
        InputSnapshot s;
        s.input = input;
        if (auto* line = qobject_cast<QLineEdit*>(input))
            s.text = line->text();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(input))
            s.text = text->toPlainText();
        else if (auto* combo = qobject_cast<QComboBox*>(input))
            s.index = combo->currentIndex();
        else if (auto* check = qobject_cast<QCheckBox*>(input))
            s.check = check->checkState();
        result << s;
    }
    return result;
}

void restore(const QList<InputSnapshot>& snapshots)
{
    for (const InputSnapshot& s : snapshots) {
        if (auto* line = qobject_cast<QLineEdit*>(s.input)) {
            // Setting a line edit's text moves its cursor and clears its undo history, so boxes
            // that already show the right text are not touched.
            if (line->text() != s.text)
                line->setText(s.text);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(s.input)) {
            if (text->toPlainText() != s.text)
                text->setPlainText(s.text);
        } else if (auto* combo = qobject_cast<QComboBox*>(s.input)) {
            // The index is a place in the list, so it is right only as long as the combo holds the
            // same items as at the snapshot.
            combo->setCurrentIndex(s.index);
        } else if (auto* check = qobject_cast<QCheckBox*>(s.input)) {
            check->setCheckState(s.check);
        }
    }
}

} // namespace

RecordSort::RecordSort(RecordPage& page, std::function<bool()> bSort)
    : QObject(&page)
    , m_page(page)
    , m_bSort(std::move(bSort))
{
    setObjectName(QStringLiteral("RecordSort"));
    connect(&page, &RecordPage::labelDoubleClicked, this, [this](int index) {
        const QLabel* label = m_page.lblLabels(index);
        SortField(index, label ? label->text() : QString(), sortDirection(m_bSort && m_bSort()));
    });
    connect(&page, &RecordPage::gridHeaderClicked, this, &RecordSort::grdTable_HeadClick);
    // Any other new set (a reload, a find) comes in its own order: no indicator then,
    // rather than one that tells of an order no longer in effect.
    connect(&page.dattabData(), &catalogue::RecordSource::recordsetChanged, this, [this] {
        // The sort's own new set also raises this signal; without the flag it would wipe the
        // remembered field.
        if (m_sorting)
            return;
        m_lastSortField.clear();
        showSortIndicator();
    });
}

void RecordSort::SortField(int piIndex, const QString& psCaption, const QString& psAscDesc)
{
    WaitPointer wait;
    if (RecordPage::bfEdit(m_page.recordset()))
        return;
    const QString field = labelSortField(piIndex, psCaption);
    if (field.isEmpty())
        return;
    reorder(field, psAscDesc, QStringLiteral("SortField"));
}

void RecordSort::grdTable_HeadClick(int column)
{
    WaitPointer wait;
    const QString field = gridSortField(column);
    if (field.isEmpty())
        return;
    reorder(field, sortDirection(m_bSort && m_bSort()), QStringLiteral("grdTable_HeadClick"));
}

void RecordSort::showSortIndicator()
{
    QTableView* grid = m_page.grdTable();
    if (!grid)
        return;
    QHeaderView* header = grid->horizontalHeader();
    // The header flips its indicator itself on a click; it shows the set's order only.
    int column = -1;
    const QList<GridColumn>& columns = gridColumns();
    // Without a remembered field, or with its column hidden, column stays -1 and no indicator is
    // shown.
    for (int c = 0; c < columns.size() && !m_lastSortField.isEmpty(); ++c) {
        if (columns[c].field.compare(m_lastSortField, Qt::CaseInsensitive) == 0 && !grid->isColumnHidden(c)) {
            column = c;
            break;
        }
    }
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, m_lastDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void RecordSort::reorder(const QString& field, const QString& direction, const QString& source)
{
    const QString key = sortKey(field, direction);
    // The destructor runs on each way out of reorder. After a failed sort it puts the indicator
    // back to the last order that took effect, undoing the header's own flip.
    struct IndicatorUpdate
    {
        RecordSort* sort;
        ~IndicatorUpdate() { sort->showSortIndicator(); }
    } indicator { this };
    catalogue::Recordset* rs = m_page.recordset();
    const bool editing = RecordPage::bfEdit(rs);
    catalogue::Bookmark edited = 0;
    QList<InputSnapshot> typed;
    if (editing) {
        // Only an edit of an existing record has a bookmark to return to; 0 stands for none, and
        // the second step is then not run.
        edited = rs->editMode() == catalogue::dbEditInProgress ? rs->bookmark() : 0;
        // Taken before the set is replaced, because the page then loads the inputs afresh and the
        // typed values would be gone.
        typed = snapshot(m_page.inputs());
    }
    runStep(kOopsText, source, [&] {
        catalogue::Recordset* current = m_page.recordset();
        if (!current)
            throw AppError(err::NoCurrentRecord, errorDescription(err::NoCurrentRecord));
        current->setSort(key);
        std::unique_ptr<catalogue::Recordset> sorted = current->openRecordset();
        // The whole count at once, as the position text shows it; the first record current.
        if (!(sorted->bof() && sorted->eof())) {
            sorted->moveLast();
            sorted->moveFirst();
        }
        m_sorting = true;
        m_page.dattabData().setRecordset(std::move(sorted));
        m_sorting = false;
        // Remembered only once the new set is in place, so a failure before that leaves the old
        // field and direction standing.
        m_lastSortKey = key;
        m_lastSortField = field;
        m_lastDescending = direction == sortDirection(true);
    });
    if (!editing || edited == 0)
        return;
    // A header sort while editing: the edited record stays current, in edit mode, with
    // the changes typed so far (the new set knows nothing of the old one's edit).
    runStep(kOopsText, source, [&] {
        // The set is fetched again, as rs may point to the one just replaced. If it is still in
        // edit mode, the sort did not take effect and the typed values are still in the inputs.
        catalogue::Recordset* sorted = m_page.recordset();
        if (!sorted || RecordPage::bfEdit(sorted))
            return;
        // The order is fixed: the edit must start on the right record, and the typed values go in
        // last because moving to the record shows its stored values. p_EditUpdate then offers Save
        // again.
        sorted->setBookmark(edited);
        sorted->edit();
        restore(typed);
        m_page.p_EditUpdate();
    });
}

} // namespace sdx::records
