#pragma once

#include <QString>

namespace sdx::records {

// " Desc" when the toolbar's sort button is pressed (bSort), else " Asc".
QString sortDirection(bool descending);

// The field a double-click on a label of the record page sorts by: "Lyrics:" the check
// box's Lyrics, "Style:" and "Class:" the lookup lists' StyleID and ClassID, any other
// caption the field of the text box with the label's index. Empty for "Comment:" and
// for an index without a text box: nothing is sorted then.
QString labelSortField(int labelIndex, const QString& caption);

// The field bound to a column of the list view; empty for a column that does not exist.
QString gridSortField(int column);

// "[" field "]" and the direction: "[Title] Asc", "[FileSize] Desc". The field always
// comes from the program's own tables above, never from text the user typed.
QString sortKey(const QString& field, const QString& direction);

} // namespace sdx::records
