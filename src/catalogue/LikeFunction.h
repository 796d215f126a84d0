#pragma once

#include <QSqlDatabase>
#include <QString>

namespace sdx::catalogue {

// The store's `like`: case-insensitive, * any run, ? one character, # one digit.
bool likeMatches(const QString& value, const QString& pattern);

// Registers sdx_like(value, pattern) on an open SQLite connection.
void registerLikeFunction(const QSqlDatabase& connection);

} // namespace sdx::catalogue
