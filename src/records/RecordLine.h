#pragma once

#include <QLocale>
#include <QString>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::records {

// The record line of the current record of a set: nineteen values separated by ";",
// texts in double quotes (a quote or a semicolon inside them copied unchanged), the
// others bare: Title, Lyrics (-1 or 0), Author, StyleID, ClassID, Style, Class,
// Comments (whole, line breaks included), LongName, FileSize, LastDate, Tempo, Length,
// NumberOfTracks, MidiFormat, KeySign, TimeSign, LengthTime, CopyrightNotice.
// Numbers are plain decimals, dates and play times in the locale's format as the record
// page shows them, a null field an empty text. No header and no line end.
// Throws AppError when the current record cannot be read.
QString recordLine(const catalogue::Recordset& recordset, const QLocale& locale = QLocale());

} // namespace sdx::records
