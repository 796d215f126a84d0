#pragma once

#include <QList>
#include <QString>

namespace sdx::catalogue {

// Field type codes of the store.
enum FieldType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

// What the width of a text field counts.
enum class WidthUnit {
    Characters, // Unicode characters (code points), whatever their UTF-16 length
    PathBytes, // bytes of the text as a file-system path (platform::encodePath)
};

struct FieldDef
{
    QString name;
    FieldType type = dbText;
    int size = 0; // the width of a dbText field in `unit`; 0 otherwise
    bool autoNumber = false; // numbered by the store when a row is added
    WidthUnit unit = WidthUnit::Characters;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    const FieldDef* field(const QString& fieldName) const; // case-insensitive; nullptr if absent
};

} // namespace sdx::catalogue
