/*
 * Composes the navigation bar's caption from the numbers and nouns it is given, without asking any
 * record set.
 */
#include "records/PositionText.h"

namespace sdx::records {

QString positionText(bool findActive, int position, int count)
{
    return positionText(findActive, position, count, QLatin1StringView("record"), QLatin1StringView("records"));
}

// The nouns appear only in find mode; outside it both overloads give the same text.
QString positionText(bool findActive, int position, int count, QLatin1StringView one, QLatin1StringView many)
{
    const QString p = QString::number(position);
    if (!findActive)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count);
    // Only find mode has words for an empty set; otherwise position 0 and count 0 give \" Record:
    // 0 of 0\".
    if (count == 0)
        return QStringLiteral("No entries found");
    if (count == 1)
        return QStringLiteral(" Record: ") + p + QStringLiteral(" of one found ") + one;
    return QStringLiteral(" Record: ") + p + QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" found ")
        + many;
}

QString groupedPositionText(const QString& text, const QString& groupNoun, qint64 group)
{
    if (group <= 0)
        return text;
    // The sign stays part of the noun, so only the order of figure and noun changes.
    if (groupNoun.startsWith(QLatin1Char('%')))
        return text + QStringLiteral(", ") + QString::number(group) + QLatin1Char(' ') + groupNoun;
    return text + QStringLiteral(", ") + groupNoun + QLatin1Char(' ') + QString::number(group);
}

} // namespace sdx::records
