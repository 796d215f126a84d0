/*
 * Writes many rows by two routes. The free functions put many rows into one statement and run
 * inside a transaction the caller has opened, while BulkInsert opens its own, prepares a
 * single-row insert and runs it for each add. insertServerRecords cuts its input into runs that
 * fit one statement, and insertRun sends each run and matches the returned rows to their records
 * by file key. The keys found that way are what insertServerFingerprints expects in its rows.
 */
#include "catalogue/BulkInsert.h"

#include "catalogue/Database.h"
#include "catalogue/FieldValue.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/Schema.h"
#include "catalogue/StoredRecord.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <bit>

namespace sdx::catalogue {
namespace {

constexpr int kInvalidArgument = 3001;
// PostgreSQL takes at most 65535 bound values in one statement.
constexpr qsizetype kMaxValues = 60000;

// The file key as the unique index compares it: a null apart from every text.
QString fileKeyPart(const StoredRecord::Value& value)
{
    // The text "N" becomes "TN", so it cannot be mistaken for the null's "N".
    if (value.kind == StoredRecord::Value::Kind::Null)
        return QStringLiteral("N");
    return QLatin1Char('T') + storedVariant(value).toString();
}

// Reads a returned column. It must build the same text as the overload above, or a record that was
// stored would not be found again and would be reported as refused.
QString fileKeyPart(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("N") : QLatin1Char('T') + value.toString();
}

// One group of marks per row: 2 columns and 3 rows give "(?, ?), (?, ?), (?, ?)".
QString rowMarks(qsizetype columns, qsizetype rows)
{
    const QString row
        = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringList(rows, row).join(QStringLiteral(", "));
}

// Inserts records[from, to), which all set the same fields, into keys[from, to).
void insertRun(const Database& db, std::span<const StoredRecord* const> records, std::size_t from, std::size_t to,
    std::vector<qint64>& keys)
{
    static const int longName = fieldIndexOf(tabData(), QStringLiteral("LongName"));
    static const int diskVolume = fieldIndexOf(tabData(), QStringLiteral("DiskVolume"));
    const TableDef& table = tabData();
    const quint64 set = records[from]->fieldsSet();
    QStringList columns;
    QList<int> fields;
    // Bit i of the set stands for field i, so a set of binary 1010 names the columns of fields 1
    // and 3. The indexes are kept in the same order for the binding below.
    for (int i = 0; i < table.fields.size(); ++i) {
        if (set & (quint64 { 1 } << i)) {
            columns << QLatin1Char('"') + table.fields[i].name + QLatin1Char('"');
            fields << i;
        }
    }
    QSqlQuery query(db.connection());
    // Skipped rows are missing from what RETURNING gives, so results cannot be matched by
    // position; the two file-key columns come back with each RecordKey for that reason.
    Database::prepare(query,
        QStringLiteral("INSERT INTO \"tabData\" (%1) VALUES %2 ON CONFLICT DO NOTHING RETURNING \"RecordKey\", "
                       "\"LongName\", \"DiskVolume\"")
            .arg(columns.join(QStringLiteral(", ")), rowMarks(columns.size(), static_cast<qsizetype>(to - from))));
    // The place runs on across rows, in the order of the marks: with 2 fields, the second row's
    // values take places 2 and 3.
    int place = 0;
    for (std::size_t r = from; r < to; ++r) {
        for (const int field : fields)
            query.bindValue(place++, storedVariant(records[r]->value(field)));
    }
    Database::exec(query);
    // The rows stored, by file key; a refused one comes not back.
    QHash<QString, qint64> stored;
    // The zero character keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give
    // different keys.
    while (query.next()) {
        stored.insert(
            fileKeyPart(query.value(1)) + QChar(0) + fileKeyPart(query.value(2)), query.value(0).toLongLong());
    }
    // take removes the entry it finds, so a repeat finds nothing and gets 0. Records A, A, B that
    // are all new to the table give a key, 0, and a key.
    for (std::size_t r = from; r < to; ++r) {
        const QString key
            = fileKeyPart(records[r]->value(longName)) + QChar(0) + fileKeyPart(records[r]->value(diskVolume));
        // The first of the same file in the run is the one stored.
        keys[r] = stored.take(key);
    }
}

} // namespace

std::vector<qint64> insertServerRecords(const Database& db, std::span<const StoredRecord* const> records)
{
    db.requireWritable();
    std::vector<qint64> keys(records.size(), 0);
    std::size_t from = 0;
    while (from < records.size()) {
        if (&records[from]->source() != &tabData())
            throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
        const quint64 set = records[from]->fieldsSet();
        const qsizetype perRow = std::max<qsizetype>(1, std::popcount(set));
        std::size_t to = from + 1;
        // A run ends where the set of fields changes or one more row would pass the limit. With 20
        // fields set, a statement holds at most 60000 / 20 = 3000 records, and the next one starts
        // a new run.
        while (to < records.size() && records[to]->fieldsSet() == set
            && static_cast<qsizetype>(to - from + 1) * perRow <= kMaxValues)
            ++to;
        insertRun(db, records, from, to, keys);
        from = to;
    }
    return keys;
}

// The record keys within one statement must differ: PostgreSQL refuses an upsert that would update
// the same row twice. Rows of refused records, which all carry key 0, therefore do not belong
// here.
void insertServerFingerprints(const Database& db, std::span<const KeyedFingerprint> rows)
{
    static const int fileSize = fieldIndexOf(tabData(), QStringLiteral("FileSize"));
    static const int lastDate = fieldIndexOf(tabData(), QStringLiteral("LastDate"));
    constexpr qsizetype kColumns = 6;
    db.requireWritable();
    std::size_t from = 0;
    while (from < rows.size()) {
        // Six values a row allow 10000 rows a statement, so 25000 rows go as 10000, 10000 and
        // 5000.
        const std::size_t to = std::min(rows.size(), from + static_cast<std::size_t>(kMaxValues / kColumns));
        QSqlQuery query(db.connection());
        // The types spelled out once: the rows' values are bound as text.
        Database::prepare(query,
            QStringLiteral("INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicHash\", "
                           "\"MusicNotes\", \"FileSize\", \"LastDate\") SELECT v.k::bigint, v.h::text, "
                           "v.m::bigint, v.n::bigint, v.s::bigint, v.d::double precision FROM (VALUES %1) AS v (k, h, "
                           "m, n, s, d) ON CONFLICT (\"RecordKey\") DO UPDATE SET \"ContentHash\" = "
                           "EXCLUDED.\"ContentHash\", \"MusicHash\" = EXCLUDED.\"MusicHash\", \"MusicNotes\" = "
                           "EXCLUDED.\"MusicNotes\", \"FileSize\" = EXCLUDED.\"FileSize\", \"LastDate\" = "
                           "EXCLUDED.\"LastDate\"")
                .arg(rowMarks(kColumns, static_cast<qsizetype>(to - from))));
        int place = 0;
        for (std::size_t r = from; r < to; ++r) {
            const KeyedFingerprint& row = rows[r];
            if (!row.fingerprint || !row.asStored)
                throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
            query.bindValue(place++, QString::number(row.recordKey));
            query.bindValue(place++, row.fingerprint->contentHash);
            query.bindValue(
                place++, row.fingerprint->musicHash ? QString::number(*row.fingerprint->musicHash) : QVariant());
            query.bindValue(place++, QString::number(row.fingerprint->musicNotes));
            const QVariant size = storedVariant(row.asStored->value(fileSize));
            query.bindValue(place++, size.isNull() ? QVariant() : QVariant(size.toString()));
            // Seventeen significant digits are enough for a double to survive the way through text
            // unchanged, so the stored date equals the one bound. A null date stays null instead
            // of turning into 0.
            const QVariant date = storedVariant(row.asStored->value(lastDate));
            query.bindValue(place++, date.isNull() ? QVariant() : QVariant(QString::number(date.toDouble(), 'g', 17)));
        }
        Database::exec(query);
        from = to;
    }
}

BulkInsert::BulkInsert(std::shared_ptr<Database> database, const QString& sourceName, const QStringList& fields)
    : m_database(std::move(database))
    , m_table(baseTableOf(sourceName))
{
    if (!m_table)
        throw AppError(err::GenericStore, QStringLiteral("Could not find the table '%1'.").arg(sourceName));
    QStringList columns;
    for (const QString& name : fields) {
        // Unknown names and automatically numbered fields are refused here, before the transaction
        // begins, so this error leaves nothing to roll back.
        const FieldDef* f = m_table->field(name);
        if (!f || f->autoNumber)
            throw AppError(err::GenericStore, QStringLiteral("'%1' is not a field that can be set.").arg(name));
        // The field's distance from the start of the table's list is its index, which add uses to
        // find the definition that converts each value.
        m_fieldIndexes << static_cast<int>(f - m_table->fields.constData());
        columns << QLatin1Char('"') + f->name + QLatin1Char('"');
    }
    m_database->requireWritable();
    m_database->execute(QStringLiteral("BEGIN"));
    m_open = true;
    m_insert.emplace(m_database->connection());
    const QStringList marks(columns.size(), QStringLiteral("?"));
    m_insert->prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                          .arg(m_table->name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
}

BulkInsert::~BulkInsert()
{
    // The statement goes first, since SQLite can refuse to end a transaction while a statement on
    // the connection is still active.
    m_insert.reset();
    if (m_open) {
        try {
            m_database->execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError&) {
            // The connection is gone; SQLite has rolled back already.
        }
    }
}

void BulkInsert::add(const QVariantList& values)
{
    // A short row would otherwise leave the previous row's value bound at the missing places,
    // because the one prepared statement is used for every row.
    if (values.size() != m_fieldIndexes.size())
        throw AppError(err::GenericStore, QStringLiteral("Wrong number of values for one row."));
    for (int i = 0; i < values.size(); ++i)
        m_insert->bindValue(i, toStorage(m_table->fields[m_fieldIndexes[i]], values[i]));
    Database::exec(*m_insert);
}

void BulkInsert::commit()
{
    m_insert.reset();
    m_database->execute(QStringLiteral("COMMIT"));
    // Cleared only once COMMIT went through; if it throws, the destructor still rolls back. The
    // statement is gone by then, so no row can be added after this call.
    m_open = false;
}

} // namespace sdx::catalogue
