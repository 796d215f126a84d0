/*
 * Writes records of the store as JSON lines, one JSON array or CSV. A caller makes a RecordWriter,
 * may choose columns, then calls begin, write for each record, and end. begin has to follow the
 * choice of columns, since it prints the CSV header from them, and has to precede write, which
 * takes the JSON field names from the keys prepared there. In write, exportText turns each chosen
 * value into text and a Kind, the format decides on the quoting, and the finished line goes out in
 * one piece.
 */
#include "RecordExport.h"

#include "NameOutput.h"

#include "catalogue/FieldType.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace sdx::cli {
namespace {

using catalogue::FieldDef;
using catalogue::StoredValue;

void appendInteger(std::string& out, long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendReal(std::string& out, double value)
{
    // Without a format to_chars gives the shortest digits that read back as the same double, with
    // a point as the decimal sign whatever the locale.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Expects 0 to 99; of a larger value only the last two digits would appear.
void appendTwoDigits(std::string& out, int value)
{
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// The store's date number: whole days since 30 December 1899 (negative before it),
// the fraction being the time of day whatever the sign; milliseconds are dropped as
// the ISO form without them does.
struct WallTime
{
    std::chrono::year_month_day date;
    int secondsOfDay = 0;
};

WallTime wallTimeOf(double number)
{
    double whole = 0;
    // modf cuts towards zero and leaves the sign on both parts, hence fabs: -1.25 is day -1 and a
    // quarter of a day, 29 December 1899 at 06:00:00.
    const double fraction = std::fabs(std::modf(number, &whole));
    long long days = static_cast<long long>(whole);
    long long msecs = std::llround(fraction * 86400000.0);
    // A fraction just below 1 can round up to a full day. The date then moves one day further from
    // zero: 0.9999999999 becomes day 1 at 00:00:00.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += number < 0 ? -1 : 1;
    }
    using namespace std::chrono;
    const sys_days epoch = sys_days(year { 1899 } / December / 30);
    return { year_month_day(epoch + std::chrono::days(days)), static_cast<int>(msecs / 1000) };
}

void appendPlayTime(std::string& out, double number)
{
    // Only the time of day is used: 205 / 86400 gives 205 seconds, written 00:03:25.
    const int seconds = wallTimeOf(number).secondsOfDay;
    appendTwoDigits(out, seconds / 3600);
    out += ':';
    appendTwoDigits(out, seconds / 60 % 60);
    out += ':';
    appendTwoDigits(out, seconds % 60);
}

// A local date and time in ISO 8601 with the offset the local zone has then.
void appendLocalDateTime(std::string& out, double number)
{
    const WallTime wall = wallTimeOf(number);
    const int year = static_cast<int>(wall.date.year());
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = static_cast<int>(static_cast<unsigned>(wall.date.month())) - 1;
    parts.tm_mday = static_cast<int>(static_cast<unsigned>(wall.date.day()));
    parts.tm_hour = wall.secondsOfDay / 3600;
    parts.tm_min = wall.secondsOfDay / 60 % 60;
    parts.tm_sec = wall.secondsOfDay % 60;
    // -1 lets mktime find out whether summer time holds at that moment, and tm_gmtoff then has the
    // matching offset. The text below is built from wall, because mktime may change parts.
    parts.tm_isdst = -1;
    const long offset = std::mktime(&parts) == static_cast<std::time_t>(-1) ? 0 : parts.tm_gmtoff;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT", year, static_cast<unsigned>(wall.date.month()),
        static_cast<unsigned>(wall.date.day()));
    out += text;
    appendTwoDigits(out, wall.secondsOfDay / 3600);
    out += ':';
    appendTwoDigits(out, wall.secondsOfDay / 60 % 60);
    out += ':';
    appendTwoDigits(out, wall.secondsOfDay % 60);
    if (offset == 0) {
        out += 'Z';
        return;
    }
    // The sign is written apart, so the division works on a positive number: -12600 seconds are
    // 210 minutes and give -03:30.
    const long minutes = std::labs(offset) / 60;
    out += offset < 0 ? '-' : '+';
    appendTwoDigits(out, static_cast<int>(minutes / 60));
    out += ':';
    appendTwoDigits(out, static_cast<int>(minutes % 60));
}

// How JSON writes the value: null, bare, or quoted and escaped. CSV does not look at it.
enum class Kind { Null, Literal, Text };

// A field's value as export text, and whether JSON writes it as it is (numbers,
// booleans) or as a string.
Kind exportText(const FieldDef& field, const StoredValue& value, std::string& text)
{
    // Emptied first, so that a Null leaves an empty text, which is just what CSV writes for it.
    text.clear();
    switch (value.kind) {
    case StoredValue::Kind::Null:
        return Kind::Null;
    case StoredValue::Kind::Text:
        text.assign(value.text);
        return Kind::Text;
    case StoredValue::Kind::Integer:
    case StoredValue::Kind::Real:
        break;
    }
    // A boolean or date field may hold an integer or a real, so both are brought to one number for
    // these types.
    const double number = value.kind == StoredValue::Kind::Real ? value.real : static_cast<double>(value.integer);
    switch (field.type) {
    case catalogue::dbBoolean:
        text = number != 0 ? "true" : "false";
        return Kind::Literal;
    case catalogue::dbDate:
        if (field.name == QLatin1String("LengthTime"))
            appendPlayTime(text, number);
        else
            appendLocalDateTime(text, number);
        return Kind::Text;
    default:
        // An integer is written from its own value, because a double cannot hold every integer
        // beyond 2^53.
        if (value.kind == StoredValue::Kind::Integer)
            appendInteger(text, value.integer);
        else
            appendReal(text, value.real);
        return Kind::Literal;
    }
}

// RFC 4180: a field holding a comma, a double quote or a line break is quoted, its
// double quotes doubled.
void appendCsvField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Compares names exactly; chosenFields therefore passes the name as the table spells it, not as
// typed. Gives -1 when no field matches.
qsizetype fieldIndex(const catalogue::TableDef& table, const QString& name)
{
    for (qsizetype i = 0; i < table.fields.size(); ++i) {
        if (table.fields[i].name == name)
            return i;
    }
    return -1;
}

} // namespace

bool recordFormatKnown(const QString& format)
{
    return format == QLatin1String("json") || format == QLatin1String("json-array") || format == QLatin1String("csv")
        || format == QLatin1String("line");
}

std::optional<std::vector<qsizetype>> chosenFields(
    const catalogue::TableDef& table, const QString& list, QString* unknown)
{
    std::vector<qsizetype> columns;
    for (const QString& typed : list.split(QLatin1Char(','))) {
        const catalogue::FieldDef* field = table.field(typed.trimmed());
        const qsizetype at = field ? fieldIndex(table, field->name) : -1;
        // A repeated field is refused like an unknown one, so a JSON object cannot get the same
        // key twice through the list.
        if (at < 0 || std::find(columns.begin(), columns.end(), at) != columns.end()) {
            *unknown = typed.trimmed();
            return std::nullopt;
        }
        columns.push_back(at);
    }
    return columns;
}

// Keeps a reference to table, which must outlive the writer. Without a LongName field m_nameField
// is -1 and matches no column.
RecordWriter::RecordWriter(const QString& format, const catalogue::TableDef& table, std::FILE* out)
    : m_json(format.startsWith(QLatin1String("json")))
    , m_array(format == QLatin1String("json-array"))
    , m_table(table)
    , m_out(out)
    , m_nameField(fieldIndex(table, QStringLiteral("LongName")))
{
    for (qsizetype i = 0; i < table.fields.size(); ++i)
        m_columns.push_back(i);
}

void RecordWriter::flushLine()
{
    // Written by length, since a JSON line may end with NUL.
    std::fwrite(m_line.data(), 1, m_line.size(), m_out);
}

void RecordWriter::begin()
{
    m_keys.clear();
    // Keys are made for all fields, not just the chosen ones, so that write can find them by the
    // same index as the values of a row.
    for (const FieldDef& field : m_table.fields) {
        std::string key;
        if (m_json) {
            appendJsonString(key, field.name.toStdString());
            key += ':';
        } else {
            appendCsvField(key, field.name.toStdString());
        }
        m_keys.push_back(std::move(key));
    }
    m_written = 0;
    if (m_json) {
        if (m_array)
            std::fputc('[', m_out);
        return;
    }
    m_line.clear();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (i)
            m_line += ',';
        m_line += m_keys[static_cast<std::size_t>(m_columns[i])];
    }
    m_line += "\r\n";
    flushLine();
}

void RecordWriter::end()
{
    if (m_array)
        std::fputs("]\n", m_out);
}

void RecordWriter::write(std::span<const StoredValue> row)
{
    std::string& text = m_text;
    m_line.clear();
    // The comma goes in front of each object but the first, so no record has to know whether
    // another follows.
    if (m_array && m_written > 0)
        m_line += ',';
    if (m_json)
        m_line += '{';
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const qsizetype i = m_columns[c];
        const auto at = static_cast<std::size_t>(i);
        // row is indexed by the table's field and not by the position of the column, so it must
        // hold all fields even when few are chosen.
        const Kind kind = exportText(m_table.fields[i], row[at], text);
        if (c)
            m_line += ',';
        if (!m_json) {
            if (i == m_nameField) {
                // The name's own bytes, so that the field names its file.
                m_name.clear();
                appendNameBytes(m_name, text);
                appendCsvField(m_line, m_name);
            } else {
                appendCsvField(m_line, text);
            }
            continue;
        }
        m_line += m_keys[at];
        if (kind == Kind::Null)
            m_line += "null";
        else if (kind == Kind::Text)
            appendJsonString(m_line, text);
        else
            m_line += text;
    }
    // An object in an array gets neither line end nor NUL; the next object's comma or the bracket
    // from end follows directly.
    if (m_array) {
        m_line += '}';
    } else if (m_json) {
        m_line += '}';
        m_line += m_nullEnds ? '\0' : '\n';
    } else {
        m_line += "\r\n";
    }
    ++m_written;
    flushLine();
}

} // namespace sdx::cli
