/*
 * Joins the fields of the current record into one line separated by semicolons, taking the text of
 * each field from displayText.
 */
#include "records/RecordLine.h"

#include "catalogue/Recordset.h"
#include "records/DisplayFormat.h"

#include <QStringList>

namespace sdx::records {
namespace {

struct LineValue
{
    const char* field;
    bool quoted;
};

// The order here is the order of the values in the line, so moving or removing an entry shifts the
// later ones for whoever reads it.
constexpr LineValue kLineValues[] = {
    { "Title", true },
    { "Lyrics", false },
    { "Author", true },
    { "StyleID", false },
    { "ClassID", false },
    { "Style", true },
    { "Class", true },
    { "Comments", true },
    { "LongName", true },
    { "FileSize", false },
    { "LastDate", false },
    { "Tempo", false },
    { "Length", false },
    { "NumberOfTracks", false },
    { "MidiFormat", false },
    { "KeySign", true },
    { "TimeSign", true },
    { "LengthTime", false },
    { "CopyrightNotice", true },
};

} // namespace

QString recordLine(const catalogue::Recordset& recordset, const QLocale& locale)
{
    QStringList values;
    for (const LineValue& v : kLineValues) {
        const QString field = QString::fromLatin1(v.field);
        const QString text = displayText(recordset.value(field), recordset.fieldType(field), locale);
        // A null field still keeps its place: a quoted one gives two double quotes, a bare one
        // nothing between its separators.
        values << (v.quoted ? QLatin1Char('"') + text + QLatin1Char('"') : text);
    }
    return values.join(QLatin1Char(';'));
}

} // namespace sdx::records
