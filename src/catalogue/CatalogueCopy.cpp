#include "catalogue/CatalogueCopy.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/PostgresSchema.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerLocation.h"
#include "catalogue/SimilarityTable.h"
#include "catalogue/Transaction.h"
#include "platform/AppError.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sdx::catalogue {
namespace {

constexpr qint64 kProgressEvery = 1000;

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

AppError refused(const QString& text)
{
    return AppError(kCopyRefused, text);
}

// The columns a copy carries. A server's row versions are its own bookkeeping of
// changes: a copy starts them afresh. (Quoted: the server's driver folds a bare name to
// lower case.)
QStringList columnsOf(const Database& db, const QString& table)
{
    const QSqlRecord record = db.connection().record(quoted(table));
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i) != kRowVersionColumn)
            columns << record.fieldName(i);
    }
    return columns;
}

// Rows in key order, so that both sides are read alike (every column where the table
// has no primary key).
QString selectStatement(const Database& db, const QString& table, const QStringList& columns)
{
    QStringList order;
    const QSqlIndex key = db.connection().primaryIndex(quoted(table));
    for (int i = 0; i < key.count(); ++i)
        order << quoted(key.fieldName(i));
    if (order.isEmpty()) {
        for (const QString& column : columns)
            order << quoted(column);
    }
    QStringList list;
    for (const QString& column : columns)
        list << quoted(column);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(list.join(QStringLiteral(", ")), quoted(table), order.join(QStringLiteral(", ")));
}

qint64 rowCount(const Database& db, const QString& table)
{
    QSqlQuery query(db.connection());
    Database::prepare(query, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(table)));
    Database::exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// A value as the digest takes it: its kind and its contents, so that 1, 1.0, "1" and
// a blob of "1" differ, and the same value reads the same from either back end.
void addValue(QCryptographicHash& hash, const QVariant& value)
{
    QByteArray bytes;
    if (value.isNull()) {
        bytes = "N";
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            bytes = 'I' + QByteArray::number(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            bytes = 'R' + QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            bytes = 'B' + value.toByteArray();
            break;
        default:
            bytes = 'T' + value.toString().toUtf8();
            break;
        }
    }
    hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
}

class TableDigest
{
public:
    void addRow(const QSqlQuery& query, int columns)
    {
        for (int i = 0; i < columns; ++i)
            addValue(m_hash, query.value(i));
        m_hash.addData(QByteArrayView("\n"));
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }
    QByteArray result() const { return m_hash.result(); }

private:
    QCryptographicHash m_hash { QCryptographicHash::Sha256 };
    qint64 m_rows = 0;
};

CopiedTable readContents(const Database& db, const QString& table, const QStringList& columns)
{
    QSqlQuery query(db.connection());
    // The server's driver reads a forward-only result row by row, and loses it to any
    // other statement on the connection meanwhile: there it is read whole.
    query.setForwardOnly(&db.backend() == &sqliteBackend());
    Database::prepare(query, selectStatement(db, table, columns));
    Database::exec(query);
    TableDigest digest;
    while (query.next())
        digest.addRow(query, static_cast<int>(columns.size()));
    return { table, digest.rows(), digest.result() };
}

// Reads FROM as one state: a read transaction (on a server one that sees nothing
// committed after its first read), ended (nothing written) when it goes.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(const Database& db)
        : m_db(db)
    {
        m_db.execute(m_db.backend().beginSnapshot());
    }
    ~ReadSnapshot()
    {
        try {
            m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
            // The connection is gone, and the transaction with it.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    const Database& m_db;
};

// Moves the numbering of new keys past the copied ones, where the engine does not.
void takeCopiedKeys(const Database& to, const QString& table)
{
    for (const TableDef* def : { &tabStyle(), &tabClass(), &tabData() }) {
        if (def->name != table)
            continue;
        const QString sql = to.backend().keysTakenQuery(table, keyColumn(*def));
        if (sql.isEmpty())
            return;
        QSqlQuery query(to.connection());
        Database::prepare(query, sql);
        query.bindValue(0, quoted(table));
        query.bindValue(1, keyColumn(*def));
        Database::exec(query);
    }
}

void refuseUnsuitableTarget(const Database& from, const Database& to, const QString& location)
{
    for (const QString& table : copiedTables()) {
        if (!from.hasTable(table))
            continue;
        if (!to.hasTable(table))
            throw refused(QStringLiteral("The catalogue %1 has no table %2 to copy into.").arg(location, table));
        const QStringList targetColumns = columnsOf(to, table);
        for (const QString& column : columnsOf(from, table)) {
            if (!targetColumns.contains(column))
                throw refused(QStringLiteral("The catalogue %1 has no column %2 in %3 to copy into.")
                                  .arg(location, column, table));
        }
        if (const qint64 rows = rowCount(to, table); rows > 0)
            throw refused(QStringLiteral("The catalogue %1 is not empty: %2 holds %3 row%4. A catalogue is copied "
                                         "only into a new or empty one.")
                              .arg(location, table)
                              .arg(rows)
                              .arg(rows == 1 ? "" : "s"));
    }
}

CopiedTable copyTable(const Database& from, const Database& to, const QString& table, const CopyProgress& progress)
{
    const QStringList columns = columnsOf(from, table);
    const qint64 total = rowCount(from, table);
    QStringList list;
    QStringList places;
    for (const QString& column : columns) {
        list << quoted(column);
        places << QStringLiteral("?");
    }
    QSqlQuery insert(to.connection());
    Database::prepare(insert,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table), list.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))));
    QSqlQuery select(from.connection());
    select.setForwardOnly(&from.backend() == &sqliteBackend()); // see readContents
    Database::prepare(select, selectStatement(from, table, columns));
    Database::exec(select);

    if (progress)
        progress(table, 0, total);
    TableDigest digest;
    const int width = static_cast<int>(columns.size());
    while (select.next()) {
        for (int i = 0; i < width; ++i)
            insert.bindValue(i, select.value(i));
        Database::exec(insert);
        digest.addRow(select, width);
        if (progress && digest.rows() % kProgressEvery == 0)
            progress(table, digest.rows(), total);
    }
    if (progress && digest.rows() % kProgressEvery != 0)
        progress(table, digest.rows(), total);
    return { table, digest.rows(), digest.result() };
}

void verify(const Database& to, const CopiedTable& copied, const QStringList& columns, qint64 rowsInSource,
    const QString& location)
{
    if (copied.rows != rowsInSource)
        throw refused(QStringLiteral("%1 rows of %2 were read for %3 counted: nothing was copied to %4.")
                          .arg(copied.rows)
                          .arg(copied.table)
                          .arg(rowsInSource)
                          .arg(location));
    // Read as written, column by column: the engines may order a table's columns apart.
    const CopiedTable stored = readContents(to, copied.table, columns);
    if (stored.rows != copied.rows || stored.digest != copied.digest)
        throw refused(QStringLiteral("The copy of %1 in %2 does not read back as it was written (%3 of %4 rows): "
                                     "nothing was copied.")
                          .arg(copied.table, location)
                          .arg(stored.rows)
                          .arg(copied.rows));
}

} // namespace

const QStringList& copiedTables()
{
    static const QStringList kTables { tabStyle().name, tabClass().name, tabData().name,
        QString::fromLatin1(kFingerprintTable), QString::fromLatin1(kSimilarityTable), QStringLiteral("tabMusic"),
        QStringLiteral("tabMusicProgram") };
    return kTables;
}

QList<CopiedTable> copyCatalogue(const QString& from, const QString& to, const CopyProgress& progress)
{
    const std::shared_ptr<Database> source = Database::open(from);
    // A server location names no file: two of them are the same catalogue when spelt alike.
    const bool sameCatalogue = isServerLocation(from) || isServerLocation(to)
        ? from == to
        : Database::isOpenCatalogueFile(to) || QFileInfo(from) == QFileInfo(to);
    if (sameCatalogue)
        throw refused(QStringLiteral("%1 and %2 are the same catalogue.").arg(from, to));
    Database::createIfMissing(to);
    const std::shared_ptr<Database> target = Database::open(to);
    target->requireWritable();

    const ReadSnapshot snapshot(*source);
    Transaction transaction(target);
    // Checked under the write lock: nobody can add a row meanwhile.
    refuseUnsuitableTarget(*source, *target, to);
    QList<CopiedTable> copied;
    for (const QString& table : copiedTables()) {
        if (!source->hasTable(table))
            continue;
        const qint64 rows = rowCount(*source, table);
        copied << copyTable(*source, *target, table, progress);
        verify(*target, copied.last(), columnsOf(*source, table), rows, to);
        takeCopiedKeys(*target, table);
    }
    transaction.commit();
    return copied;
}

QList<CopiedTable> catalogueContents(const QString& location)
{
    const std::shared_ptr<Database> db = Database::open(location);
    const ReadSnapshot snapshot(*db);
    QList<CopiedTable> contents;
    for (const QString& table : copiedTables()) {
        if (db->hasTable(table))
            contents << readContents(*db, table, columnsOf(*db, table));
    }
    return contents;
}

} // namespace sdx::catalogue
