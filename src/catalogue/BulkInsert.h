#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace sdx::catalogue {

class Database;
struct TableDef;

// Adds many rows to one table in a single transaction (test catalogues, benchmarks,
// imports). Values are checked and converted as Recordset::setValue does. Rolls back
// unless commit() is called.
class BulkInsert
{
public:
    // fields: the fields given to add(), in that order.
    BulkInsert(std::shared_ptr<Database> database, const QString& sourceName, const QStringList& fields);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    void add(const QVariantList& values); // throws AppError
    void commit();

private:
    std::shared_ptr<Database> m_database;
    const TableDef* m_table = nullptr;
    QList<int> m_fieldIndexes;
    std::optional<QSqlQuery> m_insert;
    bool m_open = false;
};

} // namespace sdx::catalogue
