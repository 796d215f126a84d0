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

// The position text of a set of numbered groups, naming the current record's group:
// " Record: 2 of 6 found records, duplicate group 1". A noun that begins with "%"
// follows the figure instead (" Record: 1 of 5 found records, 87 % similar"). A record
// of no group (0 or less) leaves the text as it is.
QString groupedPositionText(const QString& text, const QString& groupNoun, qint64 group);

} // namespace sdx::records
