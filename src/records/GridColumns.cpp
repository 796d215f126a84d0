#include "records/GridColumns.h"

namespace sdx::records {

const QList<GridColumn>& gridColumns()
{
    constexpr bool shown = true;
    constexpr bool hidden = false;
    constexpr bool right = true;
    constexpr bool left = false;
    static const QList<GridColumn> columns = {
        { QStringLiteral("Volume"), QStringLiteral("DiskVolume"), shown, right },
        { QStringLiteral("PfadFileName"), QStringLiteral("PfadFileName"), hidden, left },
        { QStringLiteral("LongName"), QStringLiteral("LongName"), shown, left },
        { QStringLiteral("FileSize"), QStringLiteral("FileSize"), shown, right },
        { QStringLiteral("LastDate"), QStringLiteral("LastDate"), shown, right },
        { QStringLiteral("Tempo"), QStringLiteral("Tempo"), shown, right },
        { QStringLiteral("Title"), QStringLiteral("Title"), shown, left },
        { QStringLiteral("Author"), QStringLiteral("Author"), shown, left },
        { QStringLiteral("Style"), QStringLiteral("Style"), shown, left },
        { QStringLiteral("Length"), QStringLiteral("Length"), shown, right },
        { QStringLiteral("Comments"), QStringLiteral("Comments"), shown, left },
        { QStringLiteral("Class"), QStringLiteral("Class"), shown, left },
        { QStringLiteral("CopyrightNotice"), QStringLiteral("CopyrightNotice"), shown, left },
        { QStringLiteral("NumberOfTracks"), QStringLiteral("NumberOfTracks"), shown, right },
        { QStringLiteral("MidiFormat"), QStringLiteral("MidiFormat"), shown, right },
        { QStringLiteral("TimeSign"), QStringLiteral("TimeSign"), shown, left },
        { QStringLiteral("KeySign"), QStringLiteral("KeySign"), shown, left },
        { QStringLiteral("Lyrics"), QStringLiteral("Lyrics"), shown, right, true },
        { QStringLiteral("LengthTime"), QStringLiteral("LengthTime"), shown, right },
        { QStringLiteral("DuplicateTitle"), QStringLiteral("DuplicateTitle"), hidden, right },
        { QStringLiteral("StyleID"), QStringLiteral("StyleID"), hidden, right },
        { QStringLiteral("ClassID"), QStringLiteral("ClassID"), hidden, right },
    };
    return columns;
}

} // namespace sdx::records
