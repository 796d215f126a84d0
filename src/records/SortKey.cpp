/*
 * Turns a label or a list column of the record page into a sort term for the record set. An empty
 * field name means that nothing is to be sorted; sortKey does not test for it.
 */
#include "records/SortKey.h"

#include "records/FormLayout.h"
#include "records/GridColumns.h"

namespace sdx::records {

QString sortDirection(bool descending)
{
    return descending ? QStringLiteral(" Desc") : QStringLiteral(" Asc");
}

QString labelSortField(int labelIndex, const QString& caption)
{
    // A mnemonic marker is not part of the caption.
    QString plain = caption;
    plain.remove(QLatin1Char('&'));
    if (plain == QLatin1String("Lyrics:"))
        return QStringLiteral("Lyrics");
    if (plain == QLatin1String("Class:"))
        return QStringLiteral("ClassID");
    if (plain == QLatin1String("Style:"))
        return QStringLiteral("StyleID");
    if (plain == QLatin1String("Comment:"))
        return {};
    for (const FormInput& input : formInputs()) {
        // An input of another kind with the same index is passed over and the loop goes on.
        if (input.index == labelIndex && (input.kind == InputKind::TextBox || input.kind == InputKind::Hidden))
            return input.field;
    }
    return {};
}

QString gridSortField(int column)
{
    const QList<GridColumn>& columns = gridColumns();
    if (column < 0 || column >= columns.size())
        return {};
    return columns[column].field;
}

QString sortKey(const QString& field, const QString& direction)
{
    // The direction brings its own leading blank: "Title" and " Desc" give "[Title] Desc".
    return QLatin1Char('[') + field + QLatin1Char(']') + direction;
}

} // namespace sdx::records
