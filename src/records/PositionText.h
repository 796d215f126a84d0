#pragma once

#include <QString>

namespace sdx::records {

// Caption of the navigation bar for the current record: position is 1-based (0 when
// no record is current), count the record count the store reports for the set.
// findActive: Leave find mode is available.
QString positionText(bool findActive, int position, int count);

} // namespace sdx::records
