#include "catalogue/Recordset.h"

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
namespace {

// Store error numbers used only here.
constexpr int kNoEditInProgress = 3020;
constexpr int kFieldNotUpdatable = 3164;
constexpr int kNotAValidBookmark = 3159;
constexpr int kRecordIsDeleted = 3167;
constexpr int kInputTableNotFound = 3078;
constexpr int kObjectClosed = 3420;
constexpr int kInvalidArgument = 3001;

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

AppError noCurrentRecord()
{
    return AppError(err::NoCurrentRecord, QStringLiteral("No current record."));
}

} // namespace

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
    std::optional<QSqlQuery> aheadQuery;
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

    QString columnList() const
    {
        QStringList columns;
        for (const FieldDef& f : def->fields)
            columns << quoted(f.name);
        return columns.join(QStringLiteral(", "));
    }

    void loadKeys()
    {
        const std::vector<qint64> sorted
            = readSortedKeys(db->connection(), { table->name, key, where, bindings, sortTerms });
        keys.assign(sorted.begin(), sorted.end());
        ahead.clear();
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

    // Reads the rows of the next readAhead keys from the current one on with one
    // statement (a key of a deleted record gives no row).
    void fetchAhead()
    {
        const int n = readAhead;
        if (!aheadQuery) {
            aheadQuery.emplace(db->connection());
            aheadQuery->setForwardOnly(true);
            const QStringList marks(n, QStringLiteral("?"));
            aheadQuery->prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                    .arg(quoted(key), columnList(), quoted(table->name), marks.join(QLatin1Char(','))));
        }
        const auto size = static_cast<qsizetype>(keys.size());
        for (int i = 0; i < n; ++i) {
            // Past the end the current key again: the statement always takes n keys.
            const qsizetype at = pos + i < size ? pos + i : pos;
            aheadQuery->bindValue(i, keys[static_cast<size_t>(at)]);
        }
        Database::exec(*aheadQuery);
        ahead.clear();
        while (aheadQuery->next()) {
            QVariantList row;
            row.reserve(def->fields.size());
            for (int i = 0; i < def->fields.size(); ++i)
                row << aheadQuery->value(i + 1);
            ahead.emplace(aheadQuery->value(0).toLongLong(), std::move(row));
        }
        aheadQuery->finish();
    }

    void dropAhead()
    {
        ahead.clear();
        aheadQuery.reset();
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
                fetchAhead();
                row = ahead.find(k);
            }
            cache.clear();
            cacheMissing = row == ahead.end();
            if (!cacheMissing) {
                cache = std::move(row->second);
                ahead.erase(row);
            }
            cacheValid = true;
            return !cacheMissing;
        }
        if (!readQuery) {
            readQuery.emplace(db->connection());
            readQuery->setForwardOnly(true);
            readQuery->prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columnList(), quoted(table->name), quoted(key)));
        }
        readQuery->bindValue(0, k);
        Database::exec(*readQuery);
        cache.clear();
        cacheMissing = !readQuery->next();
        if (!cacheMissing) {
            for (int i = 0; i < def->fields.size(); ++i)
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
            return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(quoted(table->name), columns.join(QStringLiteral(" = ?, ")), quoted(key));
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

Recordset::Recordset()
    : d(std::make_unique<Impl>())
{
}

Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::open(std::shared_ptr<Database> database, const QString& sourceName)
{
    std::unique_ptr<Recordset> set = openWithoutRecords(std::move(database), sourceName);
    set->d->loadKeys();
    return set;
}

std::unique_ptr<Recordset> Recordset::openWithoutRecords(std::shared_ptr<Database> database, const QString& sourceName)
{
    if (!database || !database->isOpen())
        throw AppError(kObjectClosed, QStringLiteral("Object invalid or no longer set."));
    const TableDef* def = sourceDef(sourceName);
    if (!def) {
        throw AppError(kInputTableNotFound,
            QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(sourceName));
    }
    std::unique_ptr<Recordset> set(new Recordset);
    Impl& d = *set->d;
    d.db = std::move(database);
    d.sourceName = def->name;
    d.def = def;
    d.table = baseTableOf(sourceName);
    d.key = keyColumn(*d.table);
    d.orderBy = orderByClause({}, *d.def, d.key);
    return set;
}

std::unique_ptr<Recordset> Recordset::openForAdding(std::shared_ptr<Database> database, const QString& sourceName)
{
    std::unique_ptr<Recordset> set = openWithoutRecords(std::move(database), sourceName);
    set->d->at = Impl::At::BeforeFirst;
    set->d->reached = 0;
    return set;
}

std::unique_ptr<Recordset> Recordset::openRecordset() const
{
    d->ensureOpen();
    const CompiledCondition condition = compileCondition(d->filterText, *d->def);
    std::unique_ptr<Recordset> set(new Recordset);
    Impl& n = *set->d;
    n.db = d->db;
    n.sourceName = d->sourceName;
    n.def = d->def;
    n.table = d->table;
    n.key = d->key;
    // The new set holds the records of this one that meet the filter: both conditions apply.
    QStringList terms;
    if (!d->where.isEmpty())
        terms << QLatin1Char('(') + d->where + QLatin1Char(')');
    if (!condition.sqlWhere.isEmpty())
        terms << QLatin1Char('(') + condition.sqlWhere + QLatin1Char(')');
    n.where = terms.join(QStringLiteral(" AND "));
    n.bindings = d->bindings + condition.bindings;
    n.sortTerms = d->sortText.trimmed().isEmpty() ? d->sortTerms : sortTerms(d->sortText, *d->def);
    n.orderBy = orderByClause(n.sortTerms, n.key);
    n.loadKeys();
    return set;
}

std::unique_ptr<Recordset> Recordset::openOverSameRecords() const
{
    d->ensureOpen();
    std::unique_ptr<Recordset> set = openWithoutRecords(d->db, d->sourceName);
    Impl& n = *set->d;
    n.where = d->where;
    n.bindings = d->bindings;
    n.sortTerms = d->sortTerms;
    n.orderBy = d->orderBy;
    n.filterText = d->filterText;
    n.sortText = d->sortText;
    n.keys = d->keys;
    n.startAtFirst();
    return set;
}

std::vector<Bookmark> Recordset::keys() const
{
    d->ensureOpen();
    return { d->keys.begin(), d->keys.end() };
}

QString Recordset::sourceName() const
{
    return d->sourceName;
}

std::shared_ptr<Database> Recordset::database() const
{
    return d->db;
}

int Recordset::recordCount() const
{
    return static_cast<int>(std::min<qsizetype>(d->reached, static_cast<qsizetype>(d->keys.size())));
}

int Recordset::absolutePosition() const
{
    return d->at == Impl::At::Record ? static_cast<int>(d->pos) : -1;
}

void Recordset::setAbsolutePosition(int position)
{
    d->ensureOpen();
    if (position < 0 || position >= static_cast<int>(d->keys.size()))
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    leaveRecord(vbDataActionBookmark);
    d->setPosition(Impl::At::Record, position);
    emit repositioned();
}

bool Recordset::bof() const
{
    if (d->at == Impl::At::Deleted)
        return false;
    return d->at == Impl::At::BeforeFirst || d->keys.empty();
}

bool Recordset::eof() const
{
    if (d->at == Impl::At::Deleted)
        return false;
    return d->at == Impl::At::AfterLast || d->keys.empty();
}

Bookmark Recordset::bookmark() const
{
    d->ensureOpen();
    return d->currentKey();
}

void Recordset::setBookmark(Bookmark bookmark)
{
    d->ensureOpen();
    const auto it = std::find(d->keys.begin(), d->keys.end(), bookmark);
    if (it == d->keys.end())
        throw AppError(kNotAValidBookmark, QStringLiteral("Not a valid bookmark."));
    leaveRecord(vbDataActionBookmark);
    d->setPosition(Impl::At::Record, it - d->keys.begin());
    emit repositioned();
}

Bookmark Recordset::lastModified() const
{
    return d->lastModified;
}

int Recordset::editMode() const
{
    return d->editMode;
}

bool Recordset::updatable() const
{
    return !d->closed && !(d->db && d->db->isReadOnly());
}

void Recordset::addNew()
{
    d->ensureOpen();
    d->db->requireWritable();
    leaveRecord(vbDataActionAddNew);
    d->savedAt = d->at;
    d->savedPos = d->pos;
    d->editMode = dbEditAdd;
    d->buffer.clear();
    for (const FieldDef& f : d->def->fields)
        d->buffer << toStorage(f, QVariant());
    d->dirty.assign(static_cast<size_t>(d->def->fields.size()), false);
    emit repositioned();
}

void Recordset::edit()
{
    d->ensureOpen();
    d->db->requireWritable();
    if (d->editMode == dbEditInProgress)
        return;
    if (d->editMode == dbEditAdd)
        d->dropEdit();
    d->buffer = d->currentRow();
    d->dirty.assign(static_cast<size_t>(d->def->fields.size()), false);
    d->editMode = dbEditInProgress;
}

void Recordset::update()
{
    d->ensureOpen();
    d->db->requireWritable();
    if (d->editMode == dbEditNone)
        throw AppError(kNoEditInProgress, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    quint64 changed = 0;
    for (int i = 0; i < d->def->fields.size(); ++i) {
        if (d->dirty[static_cast<size_t>(i)])
            changed |= quint64 { 1 } << i;
    }
    const auto bindChanged = [&](QSqlQuery& query) {
        int place = 0;
        for (int i = 0; i < d->def->fields.size(); ++i) {
            if (d->dirty[static_cast<size_t>(i)])
                query.bindValue(place++, d->buffer[i]);
        }
        return place;
    };
    if (d->editMode == dbEditInProgress) {
        const qint64 k = d->currentKey();
        if (changed != 0) {
            QSqlQuery& query = d->writeQuery(false, changed);
            query.bindValue(bindChanged(query), k);
            Database::exec(query);
            const int affected = query.numRowsAffected();
            query.finish();
            if (affected == 0)
                throw AppError(kRecordIsDeleted, QStringLiteral("Record is deleted."));
        }
        d->lastModified = k;
        d->ahead.erase(k);
        d->dropEdit();
        return;
    }
    QSqlQuery& query = d->writeQuery(true, changed);
    bindChanged(query);
    Database::exec(query);
    const qint64 newKey = query.lastInsertId().toLongLong();
    query.finish();
    d->joinAdded(newKey);
    emit repositioned();
}

bool Recordset::takesStored(const StoredRecord& record) const
{
    return &record.source() == d->def;
}

void Recordset::addStored(const StoredRecord& record)
{
    d->ensureOpen();
    if (!takesStored(record))
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    addNew();
    const quint64 set = record.fieldsSet();
    auto insert = d->storedInserts.find(set);
    if (insert == d->storedInserts.end())
        insert = d->storedInserts.emplace(set, KeptStatement(d->writeSql(true, set))).first;
    sqlite3_stmt* statement = d->db->preparedStatement(insert->second);
    int place = 0;
    for (int i = 0; i < d->def->fields.size(); ++i) {
        if (set & (quint64 { 1 } << i))
            bindStoredValue(statement, ++place, record.value(i));
    }
    // A refused record leaves the add in progress, as a failed update() does.
    Database::runPrepared(statement);
    d->joinAdded(sqlite3_last_insert_rowid(sqlite3_db_handle(statement)));
    emit repositioned();
}

void Recordset::cancelUpdate()
{
    if (d->editMode == dbEditNone)
        return;
    const bool adding = d->editMode == dbEditAdd;
    d->dropEdit();
    if (adding)
        emit repositioned();
}

void Recordset::deleteCurrent()
{
    d->ensureOpen();
    d->db->requireWritable();
    if (d->editMode != dbEditNone)
        d->dropEdit();
    const qint64 k = d->currentKey();
    leaveRecord(vbDataActionDelete);
    if (d->at != Impl::At::Record || d->keys[static_cast<size_t>(d->pos)] != k)
        return; // a validate handler moved elsewhere: nothing to delete here
    if (!d->deleteQuery) {
        QSqlQuery query(d->db->connection());
        Database::prepare(
            query, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(d->table->name), quoted(d->key)));
        d->deleteQuery = std::move(query);
    }
    d->deleteQuery->bindValue(0, k);
    Database::exec(*d->deleteQuery);
    d->deleteQuery->finish();
    d->ahead.erase(k);
    d->keys.erase(d->keys.begin() + d->pos);
    if (d->pos < d->reached)
        --d->reached;
    // No record is current until the next move; the next one is the record that followed.
    d->at = Impl::At::Deleted;
    d->invalidate();
}

void Recordset::moveFirst()
{
    d->ensureOpen();
    leaveRecord(vbDataActionMoveFirst);
    d->setPosition(Impl::At::Record, 0);
    emit repositioned();
}

void Recordset::moveLast()
{
    d->ensureOpen();
    leaveRecord(vbDataActionMoveLast);
    d->setPosition(Impl::At::Record, static_cast<qsizetype>(d->keys.size()) - 1);
    emit repositioned();
}

void Recordset::moveNext()
{
    d->ensureOpen();
    leaveRecord(vbDataActionMoveNext);
    const auto size = static_cast<qsizetype>(d->keys.size());
    qsizetype next = 0;
    switch (d->at) {
    case Impl::At::BeforeFirst:
        next = 0;
        break;
    case Impl::At::Record:
        next = d->pos + 1;
        break;
    case Impl::At::Deleted:
        next = d->pos;
        break;
    case Impl::At::AfterLast:
        next = size;
        break;
    }
    if (next < size)
        d->setPosition(Impl::At::Record, next);
    else
        d->setPosition(Impl::At::AfterLast);
    emit repositioned();
}

void Recordset::movePrevious()
{
    d->ensureOpen();
    leaveRecord(vbDataActionMovePrevious);
    const auto size = static_cast<qsizetype>(d->keys.size());
    qsizetype previous = -1;
    switch (d->at) {
    case Impl::At::BeforeFirst:
        previous = -1;
        break;
    case Impl::At::Record:
    case Impl::At::Deleted:
        previous = d->pos - 1;
        break;
    case Impl::At::AfterLast:
        previous = size - 1;
        break;
    }
    if (previous >= 0)
        d->setPosition(Impl::At::Record, previous);
    else
        d->setPosition(Impl::At::BeforeFirst);
    emit repositioned();
}

void Recordset::findFirst(const QString& criteria)
{
    d->ensureOpen();
    const CompiledCondition condition = compileCondition(criteria, *d->def);
    std::optional<qsizetype> found;
    if (condition.sqlWhere.isEmpty()) {
        if (!d->keys.empty())
            found = 0;
    } else {
        QSqlQuery query(d->db->connection());
        query.setForwardOnly(true);
        Database::prepare(query,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                .arg(quoted(d->key), quoted(d->table->name), condition.sqlWhere));
        for (const QVariant& value : condition.bindings)
            query.addBindValue(value);
        Database::exec(query);
        std::unordered_set<qint64> matches;
        while (query.next())
            matches.insert(query.value(0).toLongLong());
        query.finish();
        for (size_t i = 0; i < d->keys.size() && !matches.empty(); ++i) {
            if (matches.count(d->keys[i])) {
                found = static_cast<qsizetype>(i);
                break;
            }
        }
    }
    d->noMatch = !found.has_value();
    if (!found)
        return;
    leaveRecord(vbDataActionFind);
    d->setPosition(Impl::At::Record, *found);
    emit repositioned();
}

bool Recordset::noMatch() const
{
    return d->noMatch;
}

QString Recordset::filter() const
{
    return d->filterText;
}

void Recordset::setReadAhead(int rows)
{
    d->readAhead = rows > 1 ? rows : 0;
    d->dropAhead();
}

std::optional<QVariant> Recordset::valueAhead(int offset, const QString& field) const
{
    d->ensureOpen();
    const qsizetype at = d->pos + offset;
    if (d->at != Impl::At::Record || offset < 1 || at >= static_cast<qsizetype>(d->keys.size()))
        return std::nullopt;
    const auto row = d->ahead.find(d->keys[static_cast<size_t>(at)]);
    if (row == d->ahead.end())
        return std::nullopt;
    const int i = d->fieldIndex(field);
    return fromStorage(d->def->fields[i], row->second[i]);
}

void Recordset::setFilter(const QString& condition)
{
    d->filterText = condition;
}

QString Recordset::sort() const
{
    return d->sortText;
}

void Recordset::setSort(const QString& orderBy)
{
    // Checked now so that a bad sort text fails where it is given.
    orderByClause(orderBy, *d->def, d->key);
    d->sortText = orderBy;
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const FieldDef& f : d->def->fields)
        names << f.name;
    return names;
}

void Recordset::readEachStoredRow(const std::function<bool(std::span<const StoredValue> row)>& visit) const
{
    d->ensureOpen();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(d->columnList(), quoted(d->table->name));
    if (!d->where.isEmpty())
        sql += QStringLiteral(" WHERE ") + d->where;
    sql += QStringLiteral(" ORDER BY ") + d->orderBy;
    StoredRowStatement statement(d->db->connection(), sql, d->bindings);
    std::vector<StoredValue> row(static_cast<std::size_t>(d->def->fields.size()));
    while (statement.next(row)) {
        if (!visit(row))
            break;
    }
}

QVariant Recordset::value(const QString& field) const
{
    d->ensureOpen();
    const int i = d->fieldIndex(field);
    const FieldDef& def = d->def->fields[i];
    if (d->editMode != dbEditNone)
        return fromStorage(def, d->buffer[i]);
    return fromStorage(def, d->currentRow()[i]);
}

void Recordset::setValue(const QString& field, const QVariant& value)
{
    d->ensureOpen();
    const int i = d->fieldIndex(field);
    const FieldDef& def = d->def->fields[i];
    if (def.autoNumber)
        throw AppError(kFieldNotUpdatable, QStringLiteral("Field '%1' cannot be updated.").arg(def.name));
    if (d->editMode == dbEditNone)
        throw AppError(kNoEditInProgress, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->buffer[i] = toStorage(def, value);
    d->dirty[static_cast<size_t>(i)] = true;
}

FieldType Recordset::fieldType(const QString& field) const
{
    return d->def->fields[d->fieldIndex(field)].type;
}

bool Recordset::fieldUpdatable(const QString& field) const
{
    return !d->def->fields[d->fieldIndex(field)].autoNumber;
}

void Recordset::close()
{
    if (d->closed)
        return;
    leaveRecord(vbDataActionClose);
    d->dropEdit();
    d->dropStatements();
    d->keys.clear();
    d->keys.shrink_to_fit();
    d->at = Impl::At::BeforeFirst;
    d->reached = 0;
    d->closed = true;
}

void Recordset::leaveRecord(int action)
{
    bool save = d->editMode != dbEditNone;
    emit validate(action, &save);
    // Pending edits are stored only by update(); leaving the record drops them.
    if (d->editMode != dbEditNone)
        d->dropEdit();
}

} // namespace sdx::catalogue
