#pragma once

#include <QSqlDatabase>
#include <QString>

namespace sdx::catalogue {

// The store's `like`: case-insensitive, * any run, ? one character, # one digit.
bool likeMatches(const QString& value, const QString& pattern);

// The regular expression (PostgreSQL's advanced form, matched case-sensitively code
// point by code point) that matches exactly the values likeMatches matches for the
// pattern: every letter spelled out with all its case variants.
QString likePatternAsRegex(const QString& pattern);

// Registers sdx_like(value, pattern) on an open SQLite connection.
void registerLikeFunction(const QSqlDatabase& connection);

} // namespace sdx::catalogue
