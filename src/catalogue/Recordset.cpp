/*
 * Walks, reads and edits an ordered list of record keys held in Impl, and reads or changes the
 * rows behind them by SQL. The position is the pair at and pos; a record being edited or added
 * lives in buffer, with dirty marking the fields set. A move calls leaveRecord(), which lets
 * validate handlers store a pending edit and drops what is left, then sets the new position and
 * emits repositioned(). A change runs through addNew() or edit(), setValue() and update().
 * Handlers run in the middle of these methods and may move or save, so state read before
 * leaveRecord() can be out of date after it.
 */
#include "catalogue/RecordsetImpl.h"

#include "catalogue/CatalogueBackend.h"

namespace sdx::catalogue {
namespace {

// readEachStoredRow on a server catalogue: the rows through Qt SQL, each value as the
// file would give it.
void readEachServerRow(const QSqlDatabase& connection, const QString& sql, const QVariantList& bindings,
    qsizetype columns, const std::function<bool(std::span<const StoredValue> row)>& visit)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    Database::prepare(query, sql);
    for (qsizetype i = 0; i < bindings.size(); ++i)
        query.bindValue(static_cast<int>(i), bindings[i]);
    Database::exec(query);
    std::vector<StoredValue> row(static_cast<std::size_t>(columns));
    // Owns the UTF-8 bytes that the views in row point to. The next row overwrites them, so a
    // visitor must copy any text it wants to keep.
    std::vector<QByteArray> texts(static_cast<std::size_t>(columns));
    while (query.next()) {
        for (qsizetype i = 0; i < columns; ++i) {
            const QVariant value = query.value(static_cast<int>(i));
            StoredValue& out = row[static_cast<std::size_t>(i)];
            // The row buffer is reused, so each value is reset first; a null field then stays
            // Kind::Null and carries nothing over from the row before.
            out = StoredValue {};
            if (value.isNull())
                continue;
            switch (value.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::ULongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                out.kind = StoredValue::Kind::Integer;
                out.integer = value.toLongLong();
                break;
            case QMetaType::Double:
                out.kind = StoredValue::Kind::Real;
                out.real = value.toDouble();
                break;
            default: {
                QByteArray& text = texts[static_cast<std::size_t>(i)];
                text = value.toString().toUtf8();
                out.kind = StoredValue::Kind::Text;
                out.text = std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
                break;
            }
            }
        }
        if (!visit(row))
            break;
    }
}

} // namespace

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
    // Checked before leaveRecord(), so a bad position drops no pending edit and sends no
    // notification.
    if (position < 0 || position >= static_cast<int>(d->keys.size()))
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    leaveRecord(vbDataActionBookmark);
    d->setPosition(Impl::At::Record, position);
    emit repositioned();
}

bool Recordset::bof() const
{
    // After a delete neither end is reported, even when the set has just become empty.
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
    // A linear search through the keys, made before the record is left, so an unknown bookmark
    // changes neither position nor edit.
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
    // Taken after leaveRecord(), since a validate handler may have moved. This is the place that
    // was current before the add.
    d->savedAt = d->at;
    d->savedPos = d->pos;
    d->editMode = dbEditAdd;
    d->buffer.clear();
    // Each field starts as the stored form of null and not dirty, so update() passes on only the
    // fields that setValue() has set.
    for (const FieldDef& f : d->def->fields)
        d->buffer << toStorage(f, QVariant());
    d->dirty.assign(static_cast<size_t>(d->def->fields.size()), false);
    emit repositioned();
}

void Recordset::edit()
{
    d->ensureOpen();
    d->db->requireWritable();
    // A second edit() keeps the values already set. An add in progress is dropped below without a
    // validate().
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
    // One bit for each field, by its place in the definition: fields 0 and 2 set give 1 | 4 = 5.
    // The statement is chosen by this mask, and bindChanged() walks the fields in the same order,
    // so values and placeholders must keep to that order.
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
            const int place = bindChanged(query);
            // The key follows the changed fields and the version follows the key: with two fields
            // set they go to places 2 and 3.
            query.bindValue(place, k);
            const bool versioned = d->versioned();
            // The version read with the row by edit() sits in the buffer just after the last
            // field. It must be that one, not a fresh one, or a change made in between would go
            // unnoticed.
            if (versioned)
                query.bindValue(place + 1, d->buffer.value(d->def->fields.size()));
            Database::exec(query);
            // Read before finish(), after which Qt counts the query as inactive and reports -1.
            const int affected = query.numRowsAffected();
            query.finish();
            // No row affected can mean a newer version or a deleted record; stillStored() tells
            // the two apart.
            if (affected == 0 && versioned && d->stillStored(k)) {
                // Changed by another client since it was read: this save is refused and
                // the record is read afresh, so that it is shown as it is now.
                d->ahead.erase(k);
                d->dropEdit();
                emit repositioned();
                throw AppError(kChangedElsewhere,
                    QStringLiteral("The record was changed by another user since it was read. Your changes were not "
                                   "saved; the record is shown as it is now."));
            }
            if (affected == 0)
                throw AppError(kRecordIsDeleted, QStringLiteral("Record is deleted."));
        }
        // An edit with no field set comes here too: no statement ran, yet this record counts as
        // the last modified.
        d->lastModified = k;
        // The row read ahead is out of date now and would otherwise be shown with its old values.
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
    // Compares addresses, so a record formed for an equal but separate definition is not taken.
    return &record.source() == d->def;
}

void Recordset::addStored(const StoredRecord& record)
{
    d->ensureOpen();
    if (!takesStored(record))
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    addNew();
    const quint64 set = record.fieldsSet();
    if (&d->db->backend() != &sqliteBackend()) {
        // The server has no handle to bind to: the insert goes through Qt SQL.
        QSqlQuery& query = d->writeQuery(true, set);
        int place = 0;
        for (int i = 0; i < d->def->fields.size(); ++i) {
            if (set & (quint64 { 1 } << i))
                query.bindValue(place++, storedVariant(record.value(i)));
        }
        Database::exec(query);
        d->joinAdded(query.lastInsertId().toLongLong());
        emit repositioned();
        return;
    }
    auto insert = d->storedInserts.find(set);
    if (insert == d->storedInserts.end())
        insert = d->storedInserts.emplace(set, KeptStatement(d->writeSql(true, set))).first;
    sqlite3_stmt* statement = d->db->preparedStatement(insert->second);
    // SQLite numbers parameters from 1, so place is raised before use, unlike in the Qt branch:
    // mask 5 binds field 0 to parameter 1 and field 2 to parameter 2.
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

void Recordset::joinStored(const std::vector<Bookmark>& keys)
{
    d->ensureOpen();
    if (keys.empty())
        return;
    if (d->editMode != dbEditNone)
        d->dropEdit();
    // Each key joins as if addNew() had just saved the place, so the saved place is renewed for
    // each one. repositioned() is sent once for the whole batch.
    for (const Bookmark key : keys) {
        d->savedAt = d->at;
        d->savedPos = d->pos;
        d->joinAdded(key);
    }
    emit repositioned();
}

void Recordset::cancelUpdate()
{
    if (d->editMode == dbEditNone)
        return;
    const bool adding = d->editMode == dbEditAdd;
    d->dropEdit();
    // Ending an add brings the former record back into view; ending an edit leaves the same record
    // current, so nothing is announced.
    if (adding)
        emit repositioned();
}

bool Recordset::deleteCurrent()
{
    d->ensureOpen();
    d->db->requireWritable();
    // Dropped before validate() is sent, so handlers find no pending edit to store in a record
    // about to go.
    if (d->editMode != dbEditNone)
        d->dropEdit();
    // Kept before the handlers run, so that the check below lets only the record the caller meant
    // be deleted.
    const qint64 k = d->currentKey();
    leaveRecord(vbDataActionDelete);
    if (d->at != Impl::At::Record || d->keys[static_cast<size_t>(d->pos)] != k)
        return false; // a validate handler moved elsewhere: nothing to delete here
    if (!d->deleteQuery) {
        QSqlQuery query(d->db->connection());
        Database::prepare(
            query, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(d->table->name), quoted(d->key)));
        d->deleteQuery = std::move(query);
    }
    d->deleteQuery->bindValue(0, k);
    Database::exec(*d->deleteQuery);
    const bool deleted = d->deleteQuery->numRowsAffected() > 0;
    d->deleteQuery->finish();
    d->ahead.erase(k);
    // The key leaves the set even when the store had no such row, as the record is gone either
    // way.
    d->keys.erase(d->keys.begin() + d->pos);
    if (d->pos < d->reached)
        --d->reached;
    // No record is current until the next move; the next one is the record that followed.
    d->at = Impl::At::Deleted;
    d->invalidate();
    return deleted;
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
    // The deleted key is already out of the list, so pos names its follower: keys 10, 20, 30 with
    // 20 deleted at pos 1 leave 30 at pos 1.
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
    // pos does not move on a delete: with 20 gone from 10, 20, 30 it is still 1, so the previous
    // record is 10 at 0.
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
    const CompiledCondition condition = compileCondition(criteria, *d->def, d->db->backend());
    std::optional<qsizetype> found;
    // An empty condition holds for any record, so the first one is found without a query; an empty
    // set still gives no match.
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
        // The query covers the whole table in no set order, so its keys are only gathered here.
        // Walking the set's own keys then gives the first match in set order: keys 30, 10, 20 with
        // matches 10 and 20 give index 1.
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
    // Without a match the position and any pending edit stay as they are, and no signal is sent.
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
    // Reading ahead only one row saves nothing, so 1 or less turns it off. Rows read so far are
    // discarded in either case.
    d->readAhead = rows > 1 ? rows : 0;
    d->dropAhead();
}

std::optional<QVariant> Recordset::valueAhead(int offset, const QString& field) const
{
    d->ensureOpen();
    const qsizetype at = d->pos + offset;
    // Tested before keys is indexed. At pos 4 an offset of 2 asks for index 6, which needs at
    // least 7 keys.
    if (d->at != Impl::At::Record || offset < 1 || at >= static_cast<qsizetype>(d->keys.size()))
        return std::nullopt;
    const auto row = d->ahead.find(d->keys[static_cast<size_t>(at)]);
    if (row == d->ahead.end())
        return std::nullopt;
    const int i = d->fieldIndex(field);
    // A null field comes back as an optional holding an invalid QVariant, so callers can tell it
    // from a row not read yet.
    return fromStorage(d->def->fields[i], row->second[i]);
}

void Recordset::setFilter(const QString& condition)
{
    // Kept only as text: it takes effect in the set that openRecordset() makes, not in this one,
    // and is not checked here as a sort is.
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
    // Runs the set's condition and order again instead of going by its keys, so one statement
    // serves the whole set. The edit buffer is not consulted.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(d->columnList(), quoted(d->table->name));
    if (!d->where.isEmpty())
        sql += QStringLiteral(" WHERE ") + d->where;
    sql += QStringLiteral(" ORDER BY ") + d->orderBy;
    if (&d->db->backend() != &sqliteBackend()) {
        readEachServerRow(d->db->connection(), sql, d->bindings, d->def->fields.size(), visit);
        return;
    }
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
    // During an edit or add the buffer answers, so values given to setValue() show before they are
    // stored.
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
    // Converted before the field is marked: if toStorage() throws, both the buffer and the dirty
    // mark stay as they were.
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
    // Runs while the set is still open, so a validate handler can still call update(); closed is
    // set last for that reason.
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
    // Sent even when nothing is pending, with save false. An update() that succeeds in a handler
    // ends the edit, so the test below then finds nothing to drop.
    emit validate(action, &save);
    // Pending edits are stored only by update(); leaving the record drops them.
    if (d->editMode != dbEditNone)
        d->dropEdit();
}

} // namespace sdx::catalogue
