#pragma once

#include "catalogue/Recordset.h"
#include "catalogue/StoredRecord.h"

#include <QSqlDatabase>
#include <QVariantList>

#include <QSqlQuery>

#include <QByteArrayView>

#include <memory>
#include <span>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace sdx::catalogue {

// A query run straight on the connection's SQLite handle, stepping through its rows
// without the per-value costs of the Qt SQL layer: for reading whole record sets at
// the speed of the store. Bound values as the filter compiler gives them (numbers,
// texts, null). Failures throw AppError with the store's message. On a connection that
// is not SQLite (a server catalogue) the same query runs through Qt SQL and next()
// gives the same kinds of values (handle() and step() are for SQLite only).
class StoredRowStatement
{
public:
    StoredRowStatement(const QSqlDatabase& connection, const QString& sql, const QVariantList& bindings);
    ~StoredRowStatement();
    StoredRowStatement(const StoredRowStatement&) = delete;
    StoredRowStatement& operator=(const StoredRowStatement&) = delete;

    // The next row into `row` (one value per column); false after the last.
    bool next(std::span<StoredValue> row);
    // The next row, left in the statement for the caller to read through handle();
    // false after the last.
    bool step();
    sqlite3_stmt* handle() const { return m_statement; }

private:
    bool nextFromQuery(std::span<StoredValue> row);

    sqlite3_stmt* m_statement = nullptr;
    std::unique_ptr<QSqlQuery> m_query; // a connection that is not SQLite
    std::vector<std::string> m_texts; // the texts of the row last read through m_query
};

// The rows of a statement kept on the connection (Database::preparedStatement), read in
// place: bound by the caller, then stepped; reset with its bindings cleared when this
// goes, so that the statement is ready for its next use. Failures throw AppError.
class KeptRows
{
public:
    explicit KeptRows(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    ~KeptRows();
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    sqlite3_stmt* handle() const { return m_statement; }
    // The next row, read through handle(); false after the last.
    bool step();

private:
    sqlite3_stmt* m_statement;
};

// Whether column `column` of a row just stepped holds exactly this value: the same
// storage class and the same bytes. Values that would compare equal in SQL but are
// stored differently (1 and 1.0, 'a' and 'A' under a collation, a text and a blob of
// the same bytes) do not hold the same: a row found so is written, never wrongly kept.
bool columnHolds(sqlite3_stmt* row, int column, const StoredRecord::Value& value);
bool columnHoldsInteger(sqlite3_stmt* row, int column, qint64 value);
bool columnHoldsText(sqlite3_stmt* row, int column, QByteArrayView utf8);
bool columnHoldsBlob(sqlite3_stmt* row, int column, QByteArrayView bytes);
bool columnIsNull(sqlite3_stmt* row, int column);
// The same for two columns of the row.
bool columnsHoldSame(sqlite3_stmt* row, int column, int other);

} // namespace sdx::catalogue
