/*
 * Takes the raw sqlite3 pointer out of a Qt SQL connection's driver, refusing other drivers and
 * null pointers.
 */
#include "catalogue/SqliteHandle.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QVariant>

namespace sdx::catalogue {

sqlite3* sqliteHandle(const QSqlDatabase& connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // The type name must match before the cast below; a missing driver gives an invalid variant
    // and fails here too.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw AppError(err::GenericStore, QStringLiteral("The catalogue connection is not an SQLite connection."));
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db)
        throw AppError(err::GenericStore, QStringLiteral("The catalogue connection is not open."));
    return db;
}

} // namespace sdx::catalogue
