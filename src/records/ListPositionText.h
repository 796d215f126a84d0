#pragma once

#include <QString>

namespace sdx::records {

// Caption of a list editor's navigation bar: position is 1-based (0 when no entry is
// current), count the record count the store reports. findActive: the style editor's
// "Find cancel" is available (the class editor never has it).
//   find:      "No entries found", " Record: 1 of one found entry", " Record: 1 of 2 found entries"
//   otherwise: " Record: 1 of 2"
QString listPositionText(bool findActive, int position, int count);

// The caption after a find of the style editor: "2 entries found", "1 entry found".
QString entriesFoundText(int count);

} // namespace sdx::records
