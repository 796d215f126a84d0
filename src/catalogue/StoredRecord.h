#pragma once

#include "catalogue/FieldType.h"

#include <QByteArray>
#include <QVariant>

#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace sdx::catalogue {

// The position of a field in a source, as a record set finds it: the exact spelling
// first, then any case. Throws AppError 3265 when there is no such field.
int fieldIndexOf(const TableDef& source, const QString& field);

// A new record formed ahead of storing it, on any thread: each value checked and
// converted to its stored form exactly as Recordset::setValue does, and held as the
// store binds it, so that adding it (Recordset::addStored) is only the insert.
class StoredRecord
{
public:
    struct Value
    {
        enum class Kind { Null, Integer, Real, Text };
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArray text; // UTF-8
    };

    explicit StoredRecord(const TableDef& source);

    // As Recordset::setValue on a record being added: throws AppError 3265 for no
    // such field, 3164 for an AutoNumber field, and 3163, 6 or 13 for the value.
    void setValue(const QString& field, const QVariant& value);

    const TableDef& source() const { return *m_source; }
    // Bit i: field i of the source was set.
    quint64 fieldsSet() const { return m_set; }
    // The value of field i of the source (Null when not set).
    const Value& value(int field) const { return m_values[static_cast<std::size_t>(field)]; }

private:
    const TableDef* m_source;
    quint64 m_set = 0;
    std::vector<Value> m_values;
};

// Binds a value of a stored record to parameter `place` of a statement; a text is
// bound as it is held (SQLITE_STATIC), so the record must outlive the statement's run.
void bindStoredValue(sqlite3_stmt* statement, int place, const StoredRecord::Value& value);
// The value as Qt SQL binds it (the server's statements): null, number or text.
QVariant storedVariant(const StoredRecord::Value& value);

} // namespace sdx::catalogue
