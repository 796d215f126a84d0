#include "scan/CataloguedFiles.h"

#include "catalogue/Database.h"

#include <QVariant>

namespace sdx::scan {

CataloguedFiles::CataloguedFiles(std::shared_ptr<catalogue::Database> database)
    : m_database(std::move(database))
{
    if (!m_database)
        return;
    QSqlQuery query(m_database->connection());
    query.setForwardOnly(true);
    // The fields and comparison of the unique index idxFile (LongName, DiskVolume).
    if (query.prepare(QStringLiteral("SELECT 1 FROM tabData WHERE LongName = ? AND DiskVolume = ? LIMIT 1")))
        m_query = std::move(query);
}

bool CataloguedFiles::contains(const QString& longName, const QString& diskVolume)
{
    if (!m_query)
        return false;
    m_query->bindValue(0, longName);
    m_query->bindValue(1, diskVolume);
    const bool found = m_query->exec() && m_query->next();
    m_query->finish();
    return found;
}

} // namespace sdx::scan
