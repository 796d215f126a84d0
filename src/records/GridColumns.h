#pragma once

#include <QList>
#include <QString>

namespace sdx::records {

// One column of the list view grdTable.
struct GridColumn
{
    QString caption;
    QString field;
    bool shown = true;
    bool rightAligned = false;
    bool yesNo = false; // shown with the number format "Yes/No"
};

// The 22 columns of grdTable in order.
const QList<GridColumn>& gridColumns();

} // namespace sdx::records
