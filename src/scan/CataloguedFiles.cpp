#include "scan/CataloguedFiles.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/KeptStatement.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"

#include <QSqlQuery>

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

std::optional<bool> CataloguedFiles::hasRow(
    const catalogue::KeptStatement& query, std::initializer_list<QByteArray> texts) const
{
    if (!m_database || !m_database->isOpen())
        return std::nullopt;
    if (&m_database->backend() != &catalogue::sqliteBackend())
        return hasRowOnServer(query, texts);
    sqlite3_stmt* statement = nullptr;
    try {
        statement = m_database->preparedStatement(query);
    } catch (const AppError&) {
        return std::nullopt;
    }
    int place = 0;
    for (const QByteArray& text : texts)
        bindText(statement, ++place, text);
    const int step = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (step == SQLITE_ROW)
        return true;
    if (step == SQLITE_DONE)
        return false;
    return std::nullopt;
}

std::optional<bool> CataloguedFiles::hasRowOnServer(
    const catalogue::KeptStatement& query, std::initializer_list<QByteArray> texts) const
{
    // The server has no SQLite handle: the same look-up through Qt SQL, kept by the
    // connection as well. A lost connection is "cannot be asked", as in the file.
    try {
        QSqlQuery& statement = m_database->preparedQuery(query);
        int place = 0;
        for (const QByteArray& text : texts)
            statement.bindValue(
                place++, text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::fromUtf8(text)));
        catalogue::Database::exec(statement);
        const bool found = statement.next();
        statement.finish();
        return found;
    } catch (const AppError&) {
        return std::nullopt;
    }
}

bool CataloguedFiles::noneBelow(const QString& folderPrefix, const QString& diskVolume)
{
    // A folder on a share is named by its path below the share, as the records are.
    const QString prefix = storedFileName(folderPrefix, diskVolume);
    if (!prefix.endsWith(QLatin1Char('/')) || diskVolume.isNull())
        return false;
    // Every name below the folder lies from "folder/" up to "folder0" in the byte
    // order of the index's comparison ("0" follows "/").
    static const catalogue::KeptStatement kNoneBelow(
        QStringLiteral("SELECT 1 FROM tabData WHERE LongName >= ? AND LongName < ? AND DiskVolume = ? LIMIT 1"));
    // The server compares texts in the catalogue's text order unless told otherwise.
    static const catalogue::KeptStatement kNoneBelowOnServer(
        QStringLiteral("SELECT 1 FROM \"tabData\" WHERE %1 AND %2 AND \"DiskVolume\" = ? LIMIT 1")
            .arg(catalogue::postgresBackend().textComparison(QStringLiteral("\"LongName\""), QStringLiteral(">=")),
                catalogue::postgresBackend().textComparison(QStringLiteral("\"LongName\""), QStringLiteral("<"))));
    const QByteArray from = prefix.toUtf8();
    QByteArray to = from;
    to.back() = '0';
    const bool onServer = m_database && &m_database->backend() != &catalogue::sqliteBackend();
    return hasRow(onServer ? kNoneBelowOnServer : kNoneBelow, { from, to, diskVolume.toUtf8() }) == false;
}

bool CataloguedFiles::contains(const QString& path, const QString& diskVolume)
{
    // Asked for every file of a scan: the statement is kept by the connection.
    // The fields and comparison of the unique index idxFile (LongName, DiskVolume).
    static const catalogue::KeptStatement kContains(
        QStringLiteral("SELECT 1 FROM tabData WHERE LongName = ? AND DiskVolume = ? LIMIT 1"));
    static const catalogue::KeptStatement kContainsOnServer(
        QStringLiteral("SELECT 1 FROM \"tabData\" WHERE \"LongName\" = ? AND \"DiskVolume\" = ? LIMIT 1"));
    const bool onServer = m_database && &m_database->backend() != &catalogue::sqliteBackend();
    return hasRow(onServer ? kContainsOnServer : kContains,
               { storedFileName(path, diskVolume).toUtf8(), diskVolume.toUtf8() })
        == true;
}

} // namespace sdx::scan
