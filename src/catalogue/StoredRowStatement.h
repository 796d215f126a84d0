#pragma once

#include "catalogue/Recordset.h"

#include <QSqlDatabase>
#include <QVariantList>

#include <QSqlQuery>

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

} // namespace sdx::catalogue
