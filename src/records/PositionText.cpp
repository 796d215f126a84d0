#include "records/PositionText.h"

namespace sdx::records {

QString positionText(bool findActive, int position, int count)
{
    const QString p = QString::number(position);
    if (!findActive)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count);
    if (count == 0)
        return QStringLiteral("No entries found");
    if (count == 1)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of one found record");
    return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count)
        + QStringLiteral(" found records");
}

} // namespace sdx::records
