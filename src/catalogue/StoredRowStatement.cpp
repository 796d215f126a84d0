/*
 * Runs queries and hands over their rows by kind of value, and compares columns of a row with
 * values exactly. The constructor picks the path once: on SQLite it prepares and binds a raw
 * statement, on other connections it executes a QSqlQuery, and next() follows whichever was made.
 * The text memory behind a row, in the statement or in m_texts, lasts only until the next row is
 * read. The column comparisons look at a statement's current row, so a step must have found one
 * first.
 */
#include "catalogue/StoredRowStatement.h"

#include "catalogue/SqliteHandle.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace sdx::catalogue {
namespace {

// The error numbers of the Qt SQL path for the failures a read can meet, so that a
// catalogue locked by another program is reported as such.
AppError storeError(sqlite3* db)
{
    // The message belongs to the connection's latest call, so it is copied before anything else
    // touches db.
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // The low byte is the primary code, so extended codes fall into the same cases:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, which is SQLITE_BUSY.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return AppError(err::CatalogueLocked, text);
    case SQLITE_READONLY:
        return AppError(err::PermissionDenied, text);
    case SQLITE_FULL:
        return AppError(err::DiskFull, text);
    default:
        return AppError(err::GenericStore, text);
    }
}

AppError queryError(const QSqlQuery& query)
{
    QString text = query.lastError().databaseText();
    // The general text covers failures for which the driver supplied no message from the database.
    if (text.isEmpty())
        text = query.lastError().text();
    return AppError(err::GenericStore, text);
}

} // namespace

StoredRowStatement::StoredRowStatement(const QSqlDatabase& connection, const QString& sql, const QVariantList& bindings)
{
    if (connection.driverName() != QLatin1String("QSQLITE")) {
        m_query = std::make_unique<QSqlQuery>(connection);
        // Must be set before exec; it lets the driver drop rows already passed instead of caching
        // them.
        m_query->setForwardOnly(true);
        if (!m_query->prepare(sql))
            throw queryError(*m_query);
        for (const QVariant& value : bindings)
            m_query->addBindValue(value);
        if (!m_query->exec())
            throw queryError(*m_query);
        return;
    }
    sqlite3* db = sqliteHandle(connection);
    const QByteArray text = sql.toUtf8();
    // On failure SQLite leaves m_statement null, so there is nothing to finalize before the throw.
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_statement, nullptr) != SQLITE_OK)
        throw storeError(db);
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant& value = bindings[i];
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // SQLite counts parameters from 1, so bindings[0] goes to place 1.
            rc = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
            break;
        default:
            if (value.isNull()) {
                rc = sqlite3_bind_null(m_statement, i + 1);
            } else {
                // These bytes are gone at the end of the block, before the first step, so
                // SQLITE_TRANSIENT has SQLite take its own copy.
                const QByteArray utf8 = value.toString().toUtf8();
                rc = sqlite3_bind_text(
                    m_statement, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) {
            // The error is built before the finalize, while the connection still reports the
            // failed bind. The finalize has to be done here because a constructor that throws does
            // not get its destructor run.
            const AppError error = storeError(db);
            sqlite3_finalize(m_statement);
            throw error;
        }
    }
}

StoredRowStatement::~StoredRowStatement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

bool StoredRowStatement::step()
{
    if (m_query)
        return m_query->next();
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_DONE)
        return false;
    // The connection is not kept as a member; the statement itself leads back to it for the
    // message.
    if (rc != SQLITE_ROW)
        throw storeError(sqlite3_db_handle(m_statement));
    return true;
}

bool StoredRowStatement::nextFromQuery(std::span<StoredValue> row)
{
    if (!m_query->next()) {
        // QSqlQuery::next() gives false both after the last row and on a failure; lastError tells
        // the two apart.
        if (m_query->lastError().isValid())
            throw queryError(*m_query);
        return false;
    }
    // Sized before the loop, because growing the vector between columns could move strings already
    // handed out in this row.
    m_texts.resize(row.size());
    for (int i = 0; i < static_cast<int>(row.size()); ++i) {
        StoredValue& value = row[static_cast<std::size_t>(i)];
        const QVariant field = m_query->value(i);
        // By the column's type: the server's driver may hand numbers over as texts.
        const int type = m_query->record().field(i).metaType().id();
        if (field.isNull()) {
            // Only the kind is written; the number and text members keep whatever they held
            // before, so a reader must look at the kind first.
            value.kind = StoredValue::Kind::Null;
        } else if (type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::UInt
            || type == QMetaType::LongLong || type == QMetaType::ULongLong) {
            value.kind = StoredValue::Kind::Integer;
            // A whole number delivered as the text "12" becomes 12 here; a value that is itself a
            // bool becomes 1 or 0.
            value.integer = field.typeId() == QMetaType::Bool ? (field.toBool() ? 1 : 0) : field.toLongLong();
        } else if (type == QMetaType::Double) {
            value.kind = StoredValue::Kind::Real;
            value.real = field.toDouble();
        } else {
            std::string& text = m_texts[static_cast<std::size_t>(i)];
            text = field.toString().toStdString();
            value.kind = StoredValue::Kind::Text;
            value.text = text;
        }
    }
    return true;
}

bool StoredRowStatement::next(std::span<StoredValue> row)
{
    if (m_query)
        return nextFromQuery(row);
    if (!step())
        return false;
    for (int i = 0; i < static_cast<int>(row.size()); ++i) {
        StoredValue& value = row[static_cast<std::size_t>(i)];
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            value.kind = StoredValue::Kind::Integer;
            value.integer = sqlite3_column_int64(m_statement, i);
            break;
        case SQLITE_FLOAT:
            value.kind = StoredValue::Kind::Real;
            value.real = sqlite3_column_double(m_statement, i);
            break;
        case SQLITE_NULL:
            value.kind = StoredValue::Kind::Null;
            break;
        default: {
            // The text is fetched before its size, so that the size is that of the UTF-8 form.
            // Blobs come this way too and are given as Text; an empty one has a null pointer, for
            // which "" stands in.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
            value.kind = StoredValue::Kind::Text;
            value.text
                = std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i)));
        }
        }
    }
    return true;
}

KeptRows::~KeptRows()
{
    // The reset ends the run, since SQLite refuses new bindings on a statement still in the middle
    // of its rows. Clearing then drops pointers to texts bound with SQLITE_STATIC, whose owners
    // may be gone by the next use. The statement is not finalized, as it belongs to the
    // connection.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool KeptRows::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw storeError(sqlite3_db_handle(m_statement));
}

namespace {

bool sameBytes(const void* stored, int storedSize, QByteArrayView bytes)
{
    // SQLite gives a null pointer for an empty blob, which must not reach memcmp; two sizes of 0
    // already match.
    return storedSize == bytes.size() && (storedSize == 0 || std::memcmp(stored, bytes.data(), bytes.size()) == 0);
}

bool sameReal(double a, double b)
{
    // Bit for bit: 0.0 and -0.0 are stored differently.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

bool columnHolds(sqlite3_stmt* row, int column, const StoredRecord::Value& value)
{
    switch (value.kind) {
    case StoredRecord::Value::Kind::Null:
        return columnIsNull(row, column);
    case StoredRecord::Value::Kind::Integer:
        return columnHoldsInteger(row, column, value.integer);
    case StoredRecord::Value::Kind::Real:
        return sqlite3_column_type(row, column) == SQLITE_FLOAT
            && sameReal(sqlite3_column_double(row, column), value.real);
    case StoredRecord::Value::Kind::Text:
        return columnHoldsText(row, column, value.text);
    }
    return false;
}

bool columnHoldsInteger(sqlite3_stmt* row, int column, qint64 value)
{
    // The type is checked first because SQLite converts on reading: a stored text '7' would
    // otherwise come back as 7 and match.
    return sqlite3_column_type(row, column) == SQLITE_INTEGER && sqlite3_column_int64(row, column) == value;
}

bool columnHoldsText(sqlite3_stmt* row, int column, QByteArrayView utf8)
{
    if (sqlite3_column_type(row, column) != SQLITE_TEXT)
        return false;
    // Text before size, as a conversion to UTF-8 made by the first call can change the byte count.
    const unsigned char* text = sqlite3_column_text(row, column);
    return sameBytes(text, sqlite3_column_bytes(row, column), utf8);
}

bool columnHoldsBlob(sqlite3_stmt* row, int column, QByteArrayView bytes)
{
    if (sqlite3_column_type(row, column) != SQLITE_BLOB)
        return false;
    const void* blob = sqlite3_column_blob(row, column);
    return sameBytes(blob, sqlite3_column_bytes(row, column), bytes);
}

bool columnIsNull(sqlite3_stmt* row, int column)
{
    return sqlite3_column_type(row, column) == SQLITE_NULL;
}

bool columnsHoldSame(sqlite3_stmt* row, int column, int other)
{
    const int type = sqlite3_column_type(row, column);
    // Two nulls count as the same here, unlike in an SQL comparison, while an integer 1 and a real
    // 1.0 already differ by type.
    if (type != sqlite3_column_type(row, other))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(row, column) == sqlite3_column_int64(row, other);
    case SQLITE_FLOAT:
        return sameReal(sqlite3_column_double(row, column), sqlite3_column_double(row, other));
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(row, column);
        const int size = sqlite3_column_bytes(row, column);
        // Reading the other column leaves the first pointer valid, since SQLite holds the text of
        // each column separately for the current row.
        const unsigned char* otherText = sqlite3_column_text(row, other);
        return sameBytes(
            text, size, QByteArrayView(reinterpret_cast<const char*>(otherText), sqlite3_column_bytes(row, other)));
    }
    // Only blobs are left, the last of SQLite's five storage classes.
    default: {
        const void* blob = sqlite3_column_blob(row, column);
        const int size = sqlite3_column_bytes(row, column);
        const void* otherBlob = sqlite3_column_blob(row, other);
        return sameBytes(
            blob, size, QByteArrayView(static_cast<const char*>(otherBlob), sqlite3_column_bytes(row, other)));
    }
    }
}

} // namespace sdx::catalogue
