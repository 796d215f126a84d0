/*
 * Supplies the column table of the list view, built on the first call of gridColumns and then
 * shared by const reference. Each row ties a caption to a field and says whether and how the
 * column appears, with a sample text from which its width can be taken.
 */
#include "records/GridColumns.h"

namespace sdx::records {

const QList<GridColumn>& gridColumns()
{
    // Names for two neighbouring bool members of GridColumn. The rows are filled by position, so a
    // swapped pair of plain true and false values would compile without a word and hide or
    // misalign a column.
    constexpr bool shown = true;
    constexpr bool hidden = false;
    constexpr bool right = true;
    constexpr bool left = false;
    // Members left out at the end of a row take the defaults from GridColumn. LastDate and
    // LengthTime are shown but carry no sample, as their width follows the regional format; the
    // hidden columns have none either. A sample has to look like the cell's text: "1234567" for
    // FileSize has no group separators, just as displayText writes it. Caption and field differ
    // only in the first row, and only Lyrics sets yesNo.
    static const QList<GridColumn> columns = {
        { QStringLiteral("Volume"), QStringLiteral("DiskVolume"), shown, right, false, QStringLiteral("MIDI_USB_2") },
        { QStringLiteral("PfadFileName"), QStringLiteral("PfadFileName"), hidden, left },
        { QStringLiteral("LongName"), QStringLiteral("LongName"), shown, left, false,
            QStringLiteral("/media/midi/MIDI_USB/Klassik/Bach/Brandenburgisches Konzert Nr 3 G-Dur.mid") },
        { QStringLiteral("FileSize"), QStringLiteral("FileSize"), shown, right, false, QStringLiteral("1234567") },
        { QStringLiteral("LastDate"), QStringLiteral("LastDate"), shown, right },
        { QStringLiteral("Tempo"), QStringLiteral("Tempo"), shown, right, false, QStringLiteral("120.00") },
        { QStringLiteral("Title"), QStringLiteral("Title"), shown, left, false,
            QStringLiteral("Brandenburgisches Konzert Nr. 3") },
        { QStringLiteral("Author"), QStringLiteral("Author"), shown, left, false,
            QStringLiteral("Johann Sebastian Bach") },
        { QStringLiteral("Style"), QStringLiteral("Style"), shown, left, false, QStringLiteral("Klassik / Barock") },
        { QStringLiteral("Length"), QStringLiteral("Length"), shown, right, false, QStringLiteral("123456") },
        { QStringLiteral("Comments"), QStringLiteral("Comments"), shown, left, false,
            QStringLiteral("Aufnahme mit Cembalo, ohne Wiederholung") },
        { QStringLiteral("Class"), QStringLiteral("Class"), shown, left, false, QStringLiteral("Orchester") },
        { QStringLiteral("CopyrightNotice"), QStringLiteral("CopyrightNotice"), shown, left, false,
            QStringLiteral("no Copyright found") },
        { QStringLiteral("NumberOfTracks"), QStringLiteral("NumberOfTracks"), shown, right, false,
            QStringLiteral("16") },
        { QStringLiteral("MidiFormat"), QStringLiteral("MidiFormat"), shown, right, false, QStringLiteral("1") },
        { QStringLiteral("TimeSign"), QStringLiteral("TimeSign"), shown, left, false, QStringLiteral(" 12 / 8") },
        { QStringLiteral("KeySign"), QStringLiteral("KeySign"), shown, left, false, QStringLiteral("C (no KeySign)") },
        { QStringLiteral("Lyrics"), QStringLiteral("Lyrics"), shown, right, true, QStringLiteral("Yes") },
        { QStringLiteral("LengthTime"), QStringLiteral("LengthTime"), shown, right },
        { QStringLiteral("DuplicateTitle"), QStringLiteral("DuplicateTitle"), hidden, right },
        { QStringLiteral("StyleID"), QStringLiteral("StyleID"), hidden, right },
        { QStringLiteral("ClassID"), QStringLiteral("ClassID"), hidden, right },
    };
    return columns;
}

} // namespace sdx::records
