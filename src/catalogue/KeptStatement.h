#pragma once

#include <QString>

#include <cstddef>

namespace sdx::catalogue {

// The name under which every connection keeps one prepared statement (see
// Database::preparedStatement). Made once where the statement is written, as a
// function-local static or by the object that runs it, so that finding the statement
// again is an index into the connection's list, not a hash of its text. The same
// text always gets the same id, so the ids stay few.
class KeptStatement
{
public:
    explicit KeptStatement(QString sql);

    const QString& sql() const { return m_sql; }
    std::size_t id() const { return m_id; }

private:
    QString m_sql;
    std::size_t m_id;
};

} // namespace sdx::catalogue
