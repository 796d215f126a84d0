#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace sdx::catalogue {

// The SQLite handle behind an open catalogue connection, for what Qt SQL does not
// offer (own functions and collations, reading whole sets fast). Throws AppError when
// the connection is not an open SQLite connection.
sqlite3* sqliteHandle(const QSqlDatabase& connection);

} // namespace sdx::catalogue
