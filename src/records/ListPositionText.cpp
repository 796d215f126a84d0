/*
 * Puts the nouns "entry" and "entries" into the shared positionText caption and words the count
 * shown after a find.
 */
#include "records/ListPositionText.h"

#include "records/PositionText.h"

namespace sdx::records {

QString listPositionText(bool findActive, int position, int count)
{
    return positionText(findActive, position, count, QLatin1StringView("entry"), QLatin1StringView("entries"));
}

QString entriesFoundText(int count)
{
    return QString::number(count) + (count > 1 ? QStringLiteral(" entries found") : QStringLiteral(" entry found"));
}

} // namespace sdx::records
