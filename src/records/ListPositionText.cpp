#include "records/ListPositionText.h"

namespace sdx::records {

QString listPositionText(bool findActive, int position, int count)
{
    const QString p = QString::number(position);
    if (!findActive)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count);
    if (count == 0)
        return QStringLiteral("No entries found");
    if (count == 1)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of one found entry");
    return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count)
        + QStringLiteral(" found entries");
}

QString entriesFoundText(int count)
{
    return QString::number(count) + (count > 1 ? QStringLiteral(" entries found") : QStringLiteral(" entry found"));
}

} // namespace sdx::records
