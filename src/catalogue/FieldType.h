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

struct FieldDef
{
    QString name;
    FieldType type = dbText;
    int size = 0; // characters for dbText; 0 otherwise
    bool autoNumber = false; // numbered by the store when a row is added
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    const FieldDef* field(const QString& fieldName) const; // case-insensitive; nullptr if absent
};

} // namespace sdx::catalogue
