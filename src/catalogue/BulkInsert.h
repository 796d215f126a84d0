#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sdx::catalogue {

class Database;
class StoredRecord;
struct StoredFingerprint;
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

// Many new records of tabData in few statements on a server catalogue (a scan's batch):
// runs of records that set the same fields go in one multi-row insert each, in the
// given order, so that their keys are numbered in that order as when added one by one.
// A record that the file-key rule refuses (its file is catalogued already, also by an
// earlier record of the same call) is left out without failing the others. Gives each
// record's new key, or 0 for one refused. Inside the caller's transaction; throws
// AppError when a statement fails (then nothing of that statement was stored).
std::vector<qint64> insertServerRecords(const Database& db, std::span<const StoredRecord* const> records);

// The fingerprints of records just inserted by insertServerRecords, with the size and
// date of their stored form, in one statement. Throws AppError as above.
struct KeyedFingerprint
{
    qint64 recordKey = 0;
    const StoredFingerprint* fingerprint = nullptr;
    const StoredRecord* asStored = nullptr;
};
void insertServerFingerprints(const Database& db, std::span<const KeyedFingerprint> rows);

} // namespace sdx::catalogue
