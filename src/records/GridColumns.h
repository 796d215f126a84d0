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
    // A value as long as the column's typical content; the list view makes the column
    // that wide (at least as wide as its caption). Dates and times are sized from the
    // regional format instead (see typicalDisplayText).
    QString typical = {};
};

// The 22 columns of grdTable in order.
const QList<GridColumn>& gridColumns();

} // namespace sdx::records
