#pragma once

#include "records/ui/ShownColumnsView.h"

#include <QTableView>

namespace sdx::catalogue {
class RecordSource;
}

namespace sdx::records {

class RecordGridModel;

// grdTable, page 1 of tabAnsicht: the read-only list of the records of a source's
// current set. It starts disabled and is usable only while its page is shown; its
// record selector and selection follow the current record, and choosing a row makes
// that record current (never while a record is being edited). Its hidden columns are
// hidden from screen readers too.
class RecordListView : public ShownColumnsView<QTableView>
{
    Q_OBJECT
public:
    explicit RecordListView(catalogue::RecordSource& source, QWidget* parent = nullptr);

    RecordGridModel* gridModel() const { return m_model; }

    // Its page became current (true: the rows are read afresh) or another page did.
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // The set or its records changed: re-read now if shown, else when next shown.
    void setChanged();
    // Marks and selects the current record's row.
    void followCurrentRecord();
    // The column of the field that numbers the groups of a grouped found set, shown
    // first while that set is shown (hidden columns among them); empty puts every
    // column back as it was.
    void setGroupColumn(const QString& field);
    // A value as long as the column's typical content, in the user's regional format.
    static QString typicalText(int column);

private:
    void rowChosen(int row);
    // Each column as wide as its typical content (paths get the most room).
    void fitColumnsToTypicalContent();

    catalogue::RecordSource& m_source;
    RecordGridModel* m_model = nullptr;
    bool m_shown = false;
    bool m_following = false;
    int m_groupColumn = -1;
};

} // namespace sdx::records
