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

#include <algorithm>
#include <optional>

namespace sdx::catalogue {
namespace {

// Rows read, written and told of at a time.
constexpr int kPortion = 1000;
// Values bound to one INSERT of many rows, well inside what either engine takes.
constexpr int kValuesPerInsert = 8000;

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

// A table read in portions of rows in key order, so that both sides are read alike and
// no more than a portion is held at a time: each portion starts past the key of the
// last row read (in one read transaction, so the portions are one state of the table).
// A table without a primary key is ordered by every column and read by position.
class PortionReader
{
public:
    PortionReader(const Database& db, const QString& table, const QStringList& columns)
        : m_db(db)
        , m_width(static_cast<int>(columns.size()))
    {
        QStringList order;
        const QSqlIndex key = db.connection().primaryIndex(quoted(table));
        for (int i = 0; i < key.count(); ++i) {
            const int at = static_cast<int>(columns.indexOf(key.fieldName(i)));
            if (at < 0) { // a key the copy does not carry: read by position
                order.clear();
                m_keyAt.clear();
                break;
            }
            order << quoted(key.fieldName(i));
            m_keyAt << at;
        }
        if (order.isEmpty()) {
            for (const QString& column : columns)
                order << quoted(column);
        }
        QStringList list;
        for (const QString& column : columns)
            list << quoted(column);
        const QString select = QStringLiteral("SELECT %1 FROM %2").arg(list.join(QStringLiteral(", ")), quoted(table));
        const QString orderBy
            = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(order.join(QStringLiteral(", "))).arg(kPortion);
        m_first = select + orderBy;
        if (m_keyAt.isEmpty()) {
            m_next = select + orderBy + QStringLiteral(" OFFSET ?");
        } else {
            QStringList places(m_keyAt.size(), QStringLiteral("?"));
            const QString keys = order.join(QStringLiteral(", "));
            m_next = m_keyAt.size() == 1
                ? select + QStringLiteral(" WHERE %1 > ?").arg(keys) + orderBy
                : select + QStringLiteral(" WHERE (%1) > (%2)").arg(keys, places.join(QStringLiteral(", "))) + orderBy;
        }
    }

    // The next portion's rows (none at the end), each a list of the columns' values.
    const QList<QVariantList>& next()
    {
        m_rows.clear();
        if (m_done)
            return m_rows;
        QSqlQuery query(m_db.connection());
        // The server's driver reads a forward-only result row by row, and loses it to any
        // other statement on the connection meanwhile: there a portion is read whole.
        query.setForwardOnly(&m_db.backend() == &sqliteBackend());
        Database::prepare(query, m_read == 0 ? m_first : m_next);
        if (m_read > 0) {
            if (m_keyAt.isEmpty()) {
                query.bindValue(0, m_read);
            } else {
                for (qsizetype i = 0; i < m_keyAt.size(); ++i)
                    query.bindValue(static_cast<int>(i), m_lastKey[i]);
            }
        }
        Database::exec(query);
        while (query.next()) {
            QVariantList row;
            row.reserve(m_width);
            for (int i = 0; i < m_width; ++i)
                row << query.value(i);
            m_rows << std::move(row);
        }
        m_read += m_rows.size();
        m_done = m_rows.size() < kPortion;
        if (!m_rows.isEmpty()) {
            m_lastKey.clear();
            for (const int at : m_keyAt)
                m_lastKey << m_rows.constLast()[at];
        }
        return m_rows;
    }

private:
    const Database& m_db;
    int m_width;
    QList<int> m_keyAt;
    QString m_first;
    QString m_next;
    QList<QVariantList> m_rows;
    QVariantList m_lastKey;
    qint64 m_read = 0;
    bool m_done = false;
};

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
    void addRow(const QVariantList& row)
    {
        for (const QVariant& value : row)
            addValue(m_hash, value);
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
    PortionReader reader(db, table, columns);
    TableDigest digest;
    for (const QList<QVariantList>* rows = &reader.next(); !rows->isEmpty(); rows = &reader.next()) {
        for (const QVariantList& row : *rows)
            digest.addRow(row);
    }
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

// Writes rows into a table, many to a statement.
class PortionWriter
{
public:
    PortionWriter(const Database& db, const QString& table, const QStringList& columns)
        : m_db(db)
        , m_table(table)
        , m_width(static_cast<int>(columns.size()))
        , m_perInsert(std::max(1, kValuesPerInsert / std::max(1, m_width)))
    {
        for (const QString& column : columns)
            m_columns << quoted(column);
    }

    void write(const QList<QVariantList>& rows)
    {
        for (qsizetype from = 0; from < rows.size(); from += m_perInsert) {
            const int count = static_cast<int>(std::min<qsizetype>(m_perInsert, rows.size() - from));
            QSqlQuery& insert = statementFor(count);
            int at = 0;
            for (qsizetype r = from; r < from + count; ++r) {
                for (const QVariant& value : rows[r])
                    insert.bindValue(at++, value);
            }
            Database::exec(insert);
        }
    }

private:
    // Prepared once for a full statement, and again for a shorter last one.
    QSqlQuery& statementFor(int rows)
    {
        if (rows == m_perInsert) {
            if (!m_full)
                m_full = prepared(rows);
            return *m_full;
        }
        if (!m_short || m_shortRows != rows) {
            m_short = prepared(rows);
            m_shortRows = rows;
        }
        return *m_short;
    }

    QSqlQuery prepared(int rows) const
    {
        const QString row = QLatin1Char('(') + QStringList(m_width, QStringLiteral("?")).join(QStringLiteral(", "))
            + QLatin1Char(')');
        QSqlQuery query(m_db.connection());
        Database::prepare(query,
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(quoted(m_table), m_columns.join(QStringLiteral(", ")),
                    QStringList(rows, row).join(QStringLiteral(", "))));
        return query;
    }

    const Database& m_db;
    QString m_table;
    QStringList m_columns;
    int m_width;
    int m_perInsert;
    std::optional<QSqlQuery> m_full;
    std::optional<QSqlQuery> m_short;
    int m_shortRows = 0;
};

CopiedTable copyTable(const Database& from, const Database& to, const QString& table, const CopyProgress& progress)
{
    const QStringList columns = columnsOf(from, table);
    const qint64 total = rowCount(from, table);
    PortionReader reader(from, table, columns);
    PortionWriter writer(to, table, columns);
    if (progress)
        progress(table, 0, total);
    TableDigest digest;
    for (const QList<QVariantList>* rows = &reader.next(); !rows->isEmpty(); rows = &reader.next()) {
        writer.write(*rows);
        for (const QVariantList& row : *rows)
            digest.addRow(row);
        if (progress)
            progress(table, digest.rows(), total);
    }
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
