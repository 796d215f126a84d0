#pragma once

#include <QSqlDatabase>
#include <QString>

namespace sdx::catalogue {

// Name of the collation that orders texts as the store does: case-insensitive,
// non-ASCII letters folded too ("Ärger" sorts with "ärger").
inline const QString kTextCollation = QStringLiteral("SDX_NOCASE");

// Registers kTextCollation on an open SQLite connection. Throws AppError on failure.
void registerTextCollation(const QSqlDatabase& connection);

} // namespace sdx::catalogue
