#pragma once

#include <QString>

namespace sdx::records {

// Caption of the navigation bar for the current record: position is 1-based (0 when
// no record is current), count the record count the store reports for the set.
// findActive: Leave find mode is available.
QString positionText(bool findActive, int position, int count);

// The same caption with the nouns of another kind of set: in find mode
// " Record: 1 of one found <one>" and " Record: 1 of 2 found <many>".
QString positionText(bool findActive, int position, int count, QLatin1StringView one, QLatin1StringView many);

} // namespace sdx::records
