/*
 * Counts the records whose stored music details are absent or out of date, and words the note that
 * a find shows about them.
 */
#include "records/MusicDetailsNeeded.h"

#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"

#include <QSqlQuery>

namespace sdx::records {

qint64 recordsWithoutMusicDetails(const catalogue::Database& db)
{
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    // The left join keeps a record that has no tabMusic row and gives it a null key there; the
    // negated freshness condition adds the records whose row is stale.
    catalogue::Database::prepare(query,
        QStringLiteral("SELECT COUNT(*) FROM \"tabData\" d LEFT JOIN \"tabMusic\" m ON m.\"RecordKey\" = "
                       "d.\"RecordKey\" WHERE m.\"RecordKey\" IS NULL OR NOT (%1)")
            .arg(catalogue::freshMusicCondition(db.backend())));
    catalogue::Database::exec(query);
    const qint64 missing = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return missing;
}

QString missingMusicDetailsNote(qint64 missing)
{
    if (missing <= 0)
        return {};
    return (missing == 1 ? QStringLiteral("1 record has") : QStringLiteral("%1 records have").arg(missing))
        + QStringLiteral(" no music details yet; the music examples could not find them.");
}

} // namespace sdx::records
