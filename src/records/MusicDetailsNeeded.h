#pragma once

#include <QString>
#include <QtGlobal>

namespace sdx::catalogue {
class Database;
}

namespace sdx::records {

// How many records of the catalogue have no music details written for them as they
// are now (never read, or changed since): the music examples find none of them.
// Throws AppError when the store refuses.
qint64 recordsWithoutMusicDetails(const catalogue::Database& db);

// What a find by music examples says about those records ("3 records have no music
// details yet; the music examples could not find them."); empty for none.
QString missingMusicDetailsNote(qint64 missing);

} // namespace sdx::records
