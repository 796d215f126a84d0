#pragma once

#include <QSqlDatabase>
#include <QString>

#include <string_view>

namespace sdx::catalogue {

// Name of the collation every sort of a text field uses (ORDER BY ... COLLATE): the
// Unicode root collation (CLDR, through ICU) at secondary strength, the equivalent
// of the original store's English general sort order. Accented letters sort beside
// their base letters ("Ärger" before "Zebra", after "Arger"), letter case is ignored
// ("Ärger" and "ärger" are equal), punctuation and digits come before letters. The
// order is the same on every machine whatever the user's locale. Only sorting uses
// it: equality, the unique index of LongName and DiskVolume and the stored schema
// stay byte for byte, so two files whose names differ in case are two records.
inline const QString kTextCollation = QStringLiteral("SDX_GENERAL");

// Registers kTextCollation on an open SQLite connection. Throws AppError on failure.
void registerTextCollation(const QSqlDatabase& connection);

// The comparison of kTextCollation on UTF-8 texts: < 0, 0 or > 0. As long as both
// texts are ASCII they are compared by a table taken from the collator (the common
// case, and several times faster); from the first other character on by the collator.
int compareCatalogueTexts(std::string_view a, std::string_view b);
// The same comparison always through the collator (for checking the table).
int compareCatalogueTextsByCollator(std::string_view a, std::string_view b);

} // namespace sdx::catalogue
