#pragma once

#include "catalogue/Recordset.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sdx::catalogue {
struct TableDef;
}

namespace sdx::cli {

// Whether `find` knows the output format: json (one object per line with every field),
// json-array (the same objects as one JSON array), csv (RFC 4180: a header row, fields
// quoted where needed, CRLF line ends) or line (the record line of "Copy Record to
// Clipboard", written by the find command itself).
bool recordFormatKnown(const QString& format);

// The fields of a --fields list ("Title,LongName", any letter case) as indexes into
// the table's fields, in the order given; nothing when one is unknown or given twice
// (*unknown names it).
std::optional<std::vector<qsizetype>> chosenFields(
    const catalogue::TableDef& table, const QString& list, QString* unknown);

// Writes records one at a time as the store gives them, so memory stays flat however
// many there are, and at the speed of the store:
//   json: {"Title":"Abendlied","Lyrics":false,...,"LastDate":"1998-03-01T12:00:00+01:00",
//          "LengthTime":"00:03:25",...} — null for an empty field;
//   csv:  the same values as text, booleans as true/false, null as an empty field.
// A name's bytes that are no UTF-8 are written as NameOutput.h says.
// Dates carry the local offset of their time ("Z" where it is UTC); a play time (a time
// of day standing for a length) shows as HH:MM:SS.
class RecordWriter
{
public:
    RecordWriter(const QString& format, const catalogue::TableDef& table, std::FILE* out);
    void begin();
    // The columns written, as indexes into the table's fields (default: all in order).
    void setColumns(std::vector<qsizetype> columns) { m_columns = std::move(columns); }
    // Ends a json-array.
    void end();
    // JSON lines end with NUL instead of a line end (-0).
    void setNullEnds(bool nul) { m_nullEnds = nul; }
    // One record: the stored values of the table's fields, in their order.
    void write(std::span<const catalogue::StoredValue> row);

private:
    void flushLine();
    bool m_json;
    bool m_array;
    const catalogue::TableDef& m_table;
    std::FILE* m_out;
    std::vector<std::string> m_keys; // each field's name as JSON ("Title":) or CSV
    std::string m_line; // reused for every record
    std::string m_text;
    std::string m_name;
    qsizetype m_nameField; // LongName
    bool m_nullEnds = false;
    std::vector<qsizetype> m_columns;
    qint64 m_written = 0;
};

} // namespace sdx::cli
