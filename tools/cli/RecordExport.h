#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::cli {

// Whether `find` knows the output format: json (one object per line with every field),
// csv (RFC 4180: a header row, fields quoted where needed, CRLF line ends) or line.
bool recordFormatKnown(const QString& format);

// Writes records one at a time as they are read, so memory stays flat however many.
//   json: {"Title":"Abendlied","Lyrics":false,...,"LastDate":"1998-03-01T12:00:00+01:00",
//          "LengthTime":"00:03:25",...} — null for an empty field;
//   csv:  the same values as text, booleans as true/false, null as an empty field;
//   line: the record line of "Copy Record to Clipboard", one per line.
class RecordWriter
{
public:
    RecordWriter(const QString& format, std::FILE* out);
    void begin(const QStringList& fields);
    void write(const catalogue::Recordset& record);
    void end() { }

private:
    void put(const QByteArray& bytes);
    QString m_format;
    std::FILE* m_out;
    QStringList m_fields;
};

} // namespace sdx::cli
