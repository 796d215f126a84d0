#include "scan/CataloguedFiles.h"

#include "catalogue/Database.h"
#include "catalogue/KeptStatement.h"
#include "platform/AppError.h"

#include <sqlite3.h>

namespace sdx::scan {

CataloguedFiles::CataloguedFiles(std::shared_ptr<catalogue::Database> database)
    : m_database(std::move(database))
{
}

bool CataloguedFiles::contains(const QString& longName, const QString& diskVolume)
{
    if (!m_database || !m_database->isOpen())
        return false;
    sqlite3_stmt* statement = nullptr;
    try {
        // Asked for every file of a scan: the statement is kept by the connection.
        // The fields and comparison of the unique index idxFile (LongName, DiskVolume).
        static const catalogue::KeptStatement kContains(
            QStringLiteral("SELECT 1 FROM tabData WHERE LongName = ? AND DiskVolume = ? LIMIT 1"));
        statement = m_database->preparedStatement(kContains);
    } catch (const AppError&) {
        return false;
    }
    const QByteArray name = longName.toUtf8();
    const QByteArray volume = diskVolume.toUtf8();
    // A null text is NULL, which equals nothing; an empty one is ''.
    const auto bind = [statement](int place, const QByteArray& text) {
        if (text.isNull())
            sqlite3_bind_null(statement, place);
        else
            sqlite3_bind_text(statement, place, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
    };
    bind(1, name);
    bind(2, volume);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return found;
}

} // namespace sdx::scan
