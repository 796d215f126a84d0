#pragma once

// The inside of a record set, shared by the files that implement it (Recordset.cpp,
// RecordsetOpening.cpp, RecordsetRequery.cpp); nothing else includes it.

#include "catalogue/Recordset.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FieldValue.h"
#include "catalogue/FilterCompiler.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/Schema.h"
#include "catalogue/SortOrder.h"
#include "catalogue/SortedKeys.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sdx::catalogue {
namespace recordset_detail {

// Store error numbers used only here.
constexpr int kNoEditInProgress = 3020;
constexpr int kFieldNotUpdatable = 3164;
constexpr int kNotAValidBookmark = 3159;
constexpr int kRecordIsDeleted = 3167;
constexpr int kInputTableNotFound = 3078;
constexpr int kObjectClosed = 3420;
constexpr int kInvalidArgument = 3001;
constexpr int kChangedElsewhere = 3197; // another client saved the record since it was read

inline QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

inline AppError noCurrentRecord()
{
    return AppError(err::NoCurrentRecord, QStringLiteral("No current record."));
}

} // namespace recordset_detail

using namespace recordset_detail;

struct Recordset::Impl
{
    enum class At { BeforeFirst, Record, Deleted, AfterLast };

    std::shared_ptr<Database> db;
    QString sourceName;
    const TableDef* def = nullptr; // the fields the source shows
    const TableDef* table = nullptr; // the table it reads and writes
    QString key;
    QString where; // condition of this set, bound values in `bindings`
    QVariantList bindings;
    std::vector<SortTerm> sortTerms; // the order of this set; orderBy is its SQL
    QString orderBy;
    QString filterText;
    QString sortText;

    std::deque<qint64> keys; // a deque: deleting the first records one by one stays cheap
    At at = At::BeforeFirst;
    qsizetype pos = 0; // index into keys for Record and Deleted
    qsizetype reached = 0;
    bool noMatch = false;
    bool closed = false;
    Bookmark lastModified = 0;

    // The current record's stored values, read when first asked for.
    bool cacheValid = false;
    bool cacheMissing = false;
    QVariantList cache;
    std::optional<QSqlQuery> readQuery;
    // Rows read ahead of the current one (setReadAhead), by key, each handed out once.
    int readAhead = 0;
    std::unordered_map<qint64, QVariantList> ahead;
    qsizetype aheadFrom = 0; // the positions whose rows `ahead` may hold
    qsizetype aheadEnd = 0;
    std::optional<QSqlQuery> aheadQuery;
    std::optional<KeptStatement> aheadStatement; // the same on a file catalogue's handle
    // Statements prepared once and run again for every record: an INSERT or UPDATE
    // per set of changed fields (bit i = field i), and the DELETE. Each runs in
    // autocommit, so every record is committed when its statement returns.
    std::map<quint64, QSqlQuery> insertQueries;
    std::map<quint64, QSqlQuery> updateQueries;
    std::optional<QSqlQuery> deleteQuery;
    // The INSERT text per set of fields for addStored; the statement is the database's.
    std::map<quint64, KeptStatement> storedInserts;

    int editMode = dbEditNone;
    QVariantList buffer; // stored form
    std::vector<bool> dirty;
    At savedAt = At::BeforeFirst;
    qsizetype savedPos = 0;

    void ensureOpen() const
    {
        if (closed || !db || !db->isOpen())
            throw AppError(kObjectClosed, QStringLiteral("Object invalid or no longer set."));
    }

    int fieldIndex(const QString& name) const { return fieldIndexOf(*def, name); }

    // A server catalogue keeps a version of each record of tabData: read with the
    // record (one value past its fields in the row) and checked on save, so that a save
    // never overwrites what another client changed since.
    bool versioned() const { return db->backend().rowVersionColumn().size() > 0 && table == &tabData(); }

    QString columnList() const
    {
        QStringList columns;
        for (const FieldDef& f : def->fields)
            columns << quoted(f.name);
        return columns.join(QStringLiteral(", "));
    }

    // The columns a read of the current record takes: the fields, then the version.
    QString readColumnList() const
    {
        return versioned() ? columnList() + QStringLiteral(", ") + quoted(db->backend().rowVersionColumn())
                           : columnList();
    }
    int readColumnCount() const { return static_cast<int>(def->fields.size()) + (versioned() ? 1 : 0); }

    void loadKeys()
    {
        const std::vector<qint64> sorted
            = readSortedKeys(db->connection(), { table->name, key, where, bindings, sortTerms, &db->backend() });
        keys.assign(sorted.begin(), sorted.end());
        ahead.clear();
        aheadFrom = aheadEnd = 0;
        keys.shrink_to_fit();
        startAtFirst();
    }

    // The first record current, or none in an empty set.
    void startAtFirst()
    {
        if (keys.empty()) {
            at = At::BeforeFirst;
            reached = 0;
        } else {
            at = At::Record;
            pos = 0;
            reached = 1;
        }
        invalidate();
    }

    void invalidate()
    {
        cacheValid = false;
        cacheMissing = false;
        cache.clear();
    }

    qint64 currentKey() const
    {
        if (at != At::Record)
            throw noCurrentRecord();
        return keys[static_cast<size_t>(pos)];
    }

    // Reads the rows of the next readAhead keys from position `from` on with one
    // statement (a key of a deleted record gives no row); keep: the rows from the
    // current record on that were read before stay.
    void fetchAhead(qsizetype from, bool keep)
    {
        if (keep) {
            for (qsizetype i = aheadFrom; i < pos && i < static_cast<qsizetype>(keys.size()); ++i)
                ahead.erase(keys[static_cast<size_t>(i)]);
            aheadFrom = pos;
        } else {
            ahead.clear();
            aheadFrom = from;
        }
        aheadEnd = std::min(from + readAhead, static_cast<qsizetype>(keys.size()));
        // A file catalogue is read straight from its SQLite handle: the run that reads
        // the set block by block spends no time on Qt SQL's conversions of each value.
        if (&db->backend() == &sqliteBackend() && fetchAheadRaw(from))
            return;
        const int n = readAhead;
        if (!aheadQuery) {
            aheadQuery.emplace(db->connection());
            aheadQuery->setForwardOnly(true);
            aheadQuery->prepare(aheadSql());
        }
        const auto size = static_cast<qsizetype>(keys.size());
        for (int i = 0; i < n; ++i)
            aheadQuery->bindValue(i, keys[static_cast<size_t>(aheadIndex(from, i, size))]);
        Database::exec(*aheadQuery);
        while (aheadQuery->next()) {
            QVariantList row;
            row.reserve(readColumnCount());
            for (int i = 0; i < readColumnCount(); ++i)
                row << aheadQuery->value(i + 1);
            ahead.emplace(aheadQuery->value(0).toLongLong(), std::move(row));
        }
        aheadQuery->finish();
    }

    QString aheadSql() const
    {
        const QStringList marks(readAhead, QStringLiteral("?"));
        return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
            .arg(quoted(key), readColumnList(), quoted(table->name), marks.join(QLatin1Char(',')));
    }

    // Past the end the current key again: the statement always takes readAhead keys.
    static qsizetype aheadIndex(qsizetype from, int i, qsizetype size) { return from + i < size ? from + i : from; }

    // The values as Qt SQL's SQLite driver gives them (a NULL as a null value).
    static QVariant columnValue(sqlite3_stmt* statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column)));
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(statement, column);
            return QVariant(QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, column)));
        }
        default:
            return QVariant();
        }
    }

    // fetchAhead on the SQLite handle; false when the store refused the statement,
    // which the Qt SQL path then runs again to tell the failure as every read does.
    bool fetchAheadRaw(qsizetype from)
    {
        if (!aheadStatement)
            aheadStatement.emplace(aheadSql());
        sqlite3_stmt* statement = db->preparedStatement(*aheadStatement);
        const auto size = static_cast<qsizetype>(keys.size());
        for (int i = 0; i < readAhead; ++i)
            sqlite3_bind_int64(statement, i + 1, keys[static_cast<size_t>(aheadIndex(from, i, size))]);
        const int columns = readColumnCount();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << columnValue(statement, i + 1);
            ahead.emplace(sqlite3_column_int64(statement, 0), std::move(row));
        }
        // Reset at once: the statement holds no read lock between blocks.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return step == SQLITE_DONE; // a failure: the Qt SQL path reads the same rows again
    }

    void dropAhead()
    {
        ahead.clear();
        aheadFrom = aheadEnd = 0;
        aheadQuery.reset();
        aheadStatement.reset();
    }

    // True when the table still holds the record with the key.
    bool stillStored(qint64 k) const
    {
        QSqlQuery query(db->connection());
        query.setForwardOnly(true);
        Database::prepare(query, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quoted(table->name), quoted(key)));
        query.bindValue(0, k);
        Database::exec(query);
        return query.next();
    }

    // Reads the current record; false when another set deleted it meanwhile.
    bool loadCurrent()
    {
        if (cacheValid)
            return !cacheMissing;
        const qint64 k = currentKey();
        if (readAhead > 1) {
            auto row = ahead.find(k);
            if (row == ahead.end()) {
                fetchAhead(pos, false);
                row = ahead.find(k);
            }
            cache.clear();
            cacheMissing = row == ahead.end();
            if (!cacheMissing) {
                cache = std::move(row->second);
                ahead.erase(row);
            }
            cacheValid = true;
            // The next block is read while half of this one is still ahead: a reader
            // that looks ahead (the update run's workers) never finds the rows ahead
            // run out at the end of a block.
            if (pos >= aheadFrom && pos + readAhead / 2 >= aheadEnd && aheadEnd < static_cast<qsizetype>(keys.size()))
                fetchAhead(aheadEnd, true);
            return !cacheMissing;
        }
        if (!readQuery) {
            readQuery.emplace(db->connection());
            readQuery->setForwardOnly(true);
            readQuery->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                   .arg(readColumnList(), quoted(table->name), quoted(key)));
        }
        readQuery->bindValue(0, k);
        Database::exec(*readQuery);
        cache.clear();
        cacheMissing = !readQuery->next();
        if (!cacheMissing) {
            for (int i = 0; i < readColumnCount(); ++i)
                cache << readQuery->value(i);
        }
        readQuery->finish();
        cacheValid = true;
        return !cacheMissing;
    }

    const QVariantList& currentRow()
    {
        if (!loadCurrent())
            throw AppError(kRecordIsDeleted, QStringLiteral("Record is deleted."));
        return cache;
    }

    void setPosition(At where, qsizetype index = 0)
    {
        if (keys.empty() && (where == At::Record || where == At::Deleted))
            where = At::BeforeFirst;
        at = where;
        pos = index;
        if (at == At::Record)
            reached = std::max(reached, pos + 1);
        if (at == At::AfterLast)
            reached = std::max<qsizetype>(reached, 0);
        invalidate();
    }

    QString writeSql(bool adding, quint64 changed) const
    {
        QStringList columns;
        for (int i = 0; i < def->fields.size(); ++i) {
            if (changed & (quint64 { 1 } << i))
                columns << quoted(def->fields[i].name);
        }
        if (!adding) {
            QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                              .arg(quoted(table->name), columns.join(QStringLiteral(" = ?, ")), quoted(key));
            if (versioned())
                sql += QStringLiteral(" AND %1 = ?").arg(quoted(db->backend().rowVersionColumn()));
            return sql;
        }
        if (columns.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table->name));
        const QStringList marks(columns.size(), QStringLiteral("?"));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table->name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    // A record added here joins the end of the set; the record current before the add
    // stays current (or the new one, when there was none).
    void joinAdded(qint64 newKey)
    {
        keys.push_back(newKey);
        ++reached;
        lastModified = newKey;
        const At before = savedAt;
        dropEdit();
        if (before != At::Record && before != At::Deleted)
            setPosition(At::Record, static_cast<qsizetype>(keys.size()) - 1);
    }

    // The prepared statement for the changed fields (at most 64 fields, as every table
    // of a catalogue has); prepared on first use.
    QSqlQuery& writeQuery(bool adding, quint64 changed)
    {
        std::map<quint64, QSqlQuery>& cache = adding ? insertQueries : updateQueries;
        const auto found = cache.find(changed);
        if (found != cache.end())
            return found->second;
        QSqlQuery query(db->connection());
        Database::prepare(query, writeSql(adding, changed));
        return cache.emplace(changed, std::move(query)).first->second;
    }

    void dropStatements()
    {
        dropAhead();
        insertQueries.clear();
        updateQueries.clear();
        deleteQuery.reset();
        readQuery.reset();
    }

    void dropEdit()
    {
        if (editMode == dbEditAdd) {
            at = savedAt;
            pos = savedPos;
        }
        editMode = dbEditNone;
        buffer.clear();
        dirty.clear();
        invalidate();
    }
};

} // namespace sdx::catalogue
