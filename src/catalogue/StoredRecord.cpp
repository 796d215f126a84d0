/*
 * Turns the values given for a record's fields into the form SQLite stores, and later hands them
 * to a statement. setValue finds the field, converts the value through toStorage and boundForm,
 * and keeps it at the field's position together with a bit in m_set. Bad values are refused at
 * that point, so bindStoredValue and storedVariant only switch on the kind already decided.
 */
#include "catalogue/StoredRecord.h"

#include "catalogue/FieldValue.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <sqlite3.h>

namespace sdx::catalogue {
namespace {

constexpr int kFieldNotUpdatable = 3164;
constexpr int kItemNotFound = 3265;

// A column value as the store's Qt SQL driver binds it: a null text is NULL, not ''.
StoredRecord::Value boundForm(const QVariant& stored)
{
    using Kind = StoredRecord::Value::Kind;
    // Starts as Null, so an invalid variant and a null text need nothing more than to leave the
    // switch.
    StoredRecord::Value value;
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        value.kind = Kind::Integer;
        value.integer = stored.toLongLong();
        break;
    case QMetaType::Double:
        value.kind = Kind::Real;
        value.real = stored.toDouble();
        break;
    case QMetaType::QString: {
        const QString text = stored.toString();
        // The driver hands texts over as UTF-16: only a valid one converts the same here.
        if (!QStringView(text).isValidUtf16())
            throw AppError(err::TypeMismatch, QStringLiteral("Type mismatch."));
        if (!text.isNull()) {
            value.kind = Kind::Text;
            value.text = text.toUtf8();
        }
        break;
    }
    default: // toStorage gives none of these
        throw AppError(err::TypeMismatch, QStringLiteral("Type mismatch."));
    }
    return value;
}

} // namespace

int fieldIndexOf(const TableDef& source, const QString& field)
{
    // Callers nearly always spell the name as the schema does.
    for (int i = 0; i < source.fields.size(); ++i) {
        if (source.fields[i].name == field)
            return i;
    }
    // A second full pass, so an exact match further on beats a looser one before it: with fields
    // Name and NAME, asking for NAME gives 1, while asking for name gives 0.
    for (int i = 0; i < source.fields.size(); ++i) {
        if (source.fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw AppError(kItemNotFound, QStringLiteral("Item not found in this collection: '%1'.").arg(field));
}

// Only the address of the table definition is kept, so it must outlive the record. The values get
// their full size here, one Null per field.
StoredRecord::StoredRecord(const TableDef& source)
    : m_source(&source)
    , m_values(static_cast<std::size_t>(source.fields.size()))
{
}

void StoredRecord::setValue(const QString& field, const QVariant& value)
{
    const int i = fieldIndexOf(*m_source, field);
    const FieldDef& def = m_source->fields[i];
    if (def.autoNumber)
        throw AppError(kFieldNotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(def.name));
    // The conversion may throw, and it finishes before anything is stored, so a refused value
    // leaves the earlier value and its bit as they were.
    m_values[static_cast<std::size_t>(i)] = boundForm(toStorage(def, value));
    // A field set to null is marked too, which tells it apart from one never set. Setting field 3
    // adds 8 to the mask.
    m_set |= quint64 { 1 } << i;
}

// Places count from 1, as SQLite numbers its parameters.
void bindStoredValue(sqlite3_stmt* statement, int place, const StoredRecord::Value& value)
{
    switch (value.kind) {
    case StoredRecord::Value::Kind::Null:
        sqlite3_bind_null(statement, place);
        break;
    case StoredRecord::Value::Kind::Integer:
        sqlite3_bind_int64(statement, place, value.integer);
        break;
    case StoredRecord::Value::Kind::Real:
        sqlite3_bind_double(statement, place, value.real);
        break;
    case StoredRecord::Value::Kind::Text:
        // A pointer even for '', which a null pointer would turn into NULL.
        sqlite3_bind_text(statement, place, value.text.isEmpty() ? "" : value.text.constData(),
            static_cast<int>(value.text.size()), SQLITE_STATIC);
        break;
    }
}

QVariant storedVariant(const StoredRecord::Value& value)
{
    switch (value.kind) {
    case StoredRecord::Value::Kind::Integer:
        return QVariant::fromValue(value.integer);
    case StoredRecord::Value::Kind::Real:
        return QVariant(value.real);
    case StoredRecord::Value::Kind::Text:
        return QString::fromUtf8(value.text);
    case StoredRecord::Value::Kind::Null:
        break;
    }
    return QVariant();
}

} // namespace sdx::catalogue
