#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace sdx::records {

class RecordPage;

// Sorting the main window's set: a double-click on a label of the record page
// (SortField) or a click on a column header of the list view (grdTable_HeadClick).
// The direction is the toolbar's sort button (bSort: pressed = " Desc"). The set is
// re-opened in the new order with the same records, so a found set stays the found set,
// and its first record becomes current. A label sorts nothing while a record is being
// edited; a header does, and the record being edited stays current and in edit mode
// with what was typed into it.
class RecordSort : public QObject
{
    Q_OBJECT
public:
    RecordSort(RecordPage& page, std::function<bool()> bSort);

    void SortField(int piIndex, const QString& psCaption, const QString& psAscDesc);
    void grdTable_HeadClick(int column);

    // The sort key of the last order given to the set (empty before the first).
    QString lastSortKey() const { return m_lastSortKey; }

private:
    void reorder(const QString& field, const QString& direction, const QString& source);
    // The grid header's indicator shows the column and direction of the last order given
    // to the set; none when that field has no shown column.
    void showSortIndicator();

    RecordPage& m_page;
    std::function<bool()> m_bSort;
    QString m_lastSortKey;
    QString m_lastSortField;
    bool m_lastDescending = false;
    bool m_sorting = false; // the set being replaced is the sorted one
};

} // namespace sdx::records
