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

namespace {

// A null text is NULL, which equals nothing; an empty one is ''.
void bindText(sqlite3_stmt* statement, int place, const QByteArray& text)
{
    if (text.isNull())
        sqlite3_bind_null(statement, place);
    else
        sqlite3_bind_text(statement, place, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
}

} // namespace

bool CataloguedFiles::noneBelow(const QString& folderPrefix, const QString& diskVolume)
{
    if (!folderPrefix.endsWith(QLatin1Char('/')) || diskVolume.isNull() || !m_database || !m_database->isOpen())
        return false;
    sqlite3_stmt* statement = nullptr;
    try {
        // Every name below the folder lies from "folder/" up to "folder0" in the byte
        // order of the index's comparison ("0" follows "/").
        static const catalogue::KeptStatement kNoneBelow(
            QStringLiteral("SELECT 1 FROM tabData WHERE LongName >= ? AND LongName < ? AND DiskVolume = ? LIMIT 1"));
        statement = m_database->preparedStatement(kNoneBelow);
    } catch (const AppError&) {
        return false;
    }
    const QByteArray from = folderPrefix.toUtf8();
    QByteArray to = from;
    to.back() = '0';
    const QByteArray volume = diskVolume.toUtf8();
    bindText(statement, 1, from);
    bindText(statement, 2, to);
    bindText(statement, 3, volume);
    const bool none = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return none;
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
    bindText(statement, 1, name);
    bindText(statement, 2, volume);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return found;
}

} // namespace sdx::scan
