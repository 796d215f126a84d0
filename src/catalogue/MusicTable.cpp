/*
 * Keeps the musical details of catalogued files in tabMusic, one row per record, and their
 * programs outside the drum channel in tabMusicProgram. The functions that store one record meet
 * in storeRows, which packs the details without a column of their own into a blob and writes
 * through SQLite handles or, on a server, through Qt SQL. On SQLite, storeChangedMusic first
 * compares and writes only what differs; insertServerMusic stores many records per statement. Each
 * tabMusic row carries a FileSize and LastDate, by which a reader can tell whether it still fits
 * its record. ensureMusicTables must have run before the tables are used.
 */
#include "catalogue/MusicTable.h"

#include "catalogue/CatalogueBackend.h"
#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/Schema.h"
#include "catalogue/ServerCatalogue.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace sdx::catalogue {
namespace {

constexpr int kInvalidArgument = 3001;
// First byte of the packed form. decodeMusicDetails refuses other values, so a change of the
// layout needs a new number here; on SQLite storeChangedMusic then finds the stored blobs
// different and writes them anew.
constexpr char kPackedVersion = 1;

// The database's own message is preferred; an error raised by the driver or by Qt may leave it
// empty, and then the general text is used.
AppError storeRefused(const QSqlQuery& query)
{
    QString text = query.lastError().databaseText();
    if (text.isEmpty())
        text = query.lastError().text();
    return AppError(err::GenericStore, text);
}

void run(QSqlQuery& query, const QString& statement)
{
    // A refusal has to become an exception here, as that is how inTransaction comes to its
    // rollback.
    if (!query.exec(statement))
        throw storeRefused(query);
}

// Runs body between BEGIN IMMEDIATE and COMMIT, rolled back when it throws.
template <typename Body> void inTransaction(QSqlDatabase db, Body body)
{
    // The IMMEDIATE form takes SQLite's write lock at the start, so a catalogue held by another
    // writer is refused here, before the body has done anything, and not halfway through when a
    // read has to turn into a write.
    QSqlQuery query(db);
    run(query, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        run(query, QStringLiteral("COMMIT"));
    } catch (...) {
        // The result is not looked at: the exception on its way says what went wrong, and a failed
        // rollback must not take its place. A refused COMMIT also ends up here, as SQLite can
        // leave the transaction open after one.
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// The programs that sound outside the drum channel, each once.
std::vector<std::uint8_t> instrumentPrograms(const music::MusicDetails& details)
{
    // One bit for each program number, so repeats across channels fall together and reading the
    // bits upwards gives an ascending list: channels using 33, 0 and 33 give {0, 33}.
    // storeChangedMusic needs that order for its set differences.
    std::bitset<128> seen;
    for (const music::ChannelMusic& channel : details.channels) {
        if (channel.channel == music::kDrumChannel)
            continue;
        // The mask keeps the index below 128; bitset::set throws std::out_of_range for a position
        // beyond its size.
        for (const music::ProgramUse& use : channel.programs)
            seen.set(use.program & 0x7f);
    }
    std::vector<std::uint8_t> programs;
    for (std::size_t program = 0; program < seen.size(); ++program) {
        if (seen.test(program))
            programs.push_back(static_cast<std::uint8_t>(program));
    }
    return programs;
}

// SQLITE_STATIC lets SQLite use the text in place without a copy, so it has to stay valid until
// the statement has run. Length -1 means up to the terminating zero; a null pointer is stored as
// NULL.
void bindText(sqlite3_stmt* row, int place, const char* text)
{
    if (text)
        sqlite3_bind_text(row, place, text, -1, SQLITE_STATIC);
    else
        sqlite3_bind_null(row, place);
}

// A null QVariant that still carries the byte array type is bound as NULL. That keeps the server's
// rows like those of storeRows on SQLite, where an empty thumbnail is NULL and not a value of
// length zero.
QVariant nullableBytes(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

// The server has no SQLite handle: the same rows through Qt SQL. Without fileSize the
// record's own FileSize and LastDate are read in the same statement (the record as
// stored is the record as it is); a record that does not exist stores nothing.
void storeRowsOnServer(const Database& db, qint64 recordKey, const music::MusicDetails& details,
    const QByteArray& thumbnail, const qint64* fileSize, const double* lastDate, const QByteArray& packed)
{
    // Both tables are asked for before the first write, so that a missing second one shows before
    // a row has gone into the first.
    requireServerTable(db.path(), QStringLiteral("tabMusic"));
    requireServerTable(db.path(), QStringLiteral("tabMusicProgram"));
    // The two statements differ only in where size and date come from: %1 becomes two more markers
    // or the record's own columns. It stands ahead of the marker in the WHERE clause, and the
    // binding below follows that order.
    const auto sql = [](const QString& sizeAndDate) {
        return QStringLiteral(
            "INSERT INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", \"Standard\", "
            "\"Lyrics\", \"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", \"Channels\", \"Details\", "
            "\"Thumbnail\", \"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?::bigint, ?::bigint, ?::bigint, "
            "?::text, ?::bigint, ?::bigint, ?::bigint, ?::bigint, ?::bigint, ?::bytea, ?::bytea, %1 FROM \"tabData\" "
            "WHERE \"RecordKey\" = ? ON CONFLICT (\"RecordKey\") DO UPDATE SET \"Notes\" = EXCLUDED.\"Notes\", "
            "\"Drums\" = EXCLUDED.\"Drums\", \"Polyphony\" = EXCLUDED.\"Polyphony\", \"Standard\" = "
            "EXCLUDED.\"Standard\", \"Lyrics\" = EXCLUDED.\"Lyrics\", \"Markers\" = EXCLUDED.\"Markers\", "
            "\"TempoChanges\" = EXCLUDED.\"TempoChanges\", \"TimeSignatureChanges\" = "
            "EXCLUDED.\"TimeSignatureChanges\", \"Channels\" = EXCLUDED.\"Channels\", \"Details\" = "
            "EXCLUDED.\"Details\", \"Thumbnail\" = EXCLUDED.\"Thumbnail\", \"FileSize\" = EXCLUDED.\"FileSize\", "
            "\"LastDate\" = EXCLUDED.\"LastDate\"")
            .arg(sizeAndDate);
    };
    static const KeptStatement kWithValues(sql(QStringLiteral("?::bigint, ?::double precision")));
    static const KeptStatement kWithReadBack(sql(QStringLiteral("\"FileSize\", \"LastDate\"")));
    static const KeptStatement kForgetPrograms(
        QStringLiteral("DELETE FROM \"tabMusicProgram\" WHERE \"RecordKey\" = ?"));
    static const KeptStatement kAddProgram(
        QStringLiteral("INSERT INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") SELECT ?::bigint, "
                       "\"RecordKey\" FROM \"tabData\" WHERE \"RecordKey\" = ? ON CONFLICT DO NOTHING"));

    // This choice and the later test of fileSize must agree, because the statements have 14 and 12
    // markers.
    QSqlQuery& row = db.preparedQuery(fileSize ? kWithValues : kWithReadBack);
    const char* standard = music::standardName(details.standard);
    const QVariantList values { QVariant::fromValue(static_cast<qint64>(details.notes)), details.drums ? 1 : 0,
        QVariant::fromValue(static_cast<qint64>(details.polyphony)),
        standard ? QVariant(QString::fromLatin1(standard)) : QVariant(QMetaType::fromType<QString>()),
        QVariant::fromValue(static_cast<qint64>(details.lyrics)),
        QVariant::fromValue(static_cast<qint64>(details.markers)),
        QVariant::fromValue(static_cast<qint64>(details.tempoChanges)),
        QVariant::fromValue(static_cast<qint64>(details.timeSignatureChanges)),
        static_cast<int>(details.channels.size()), QVariant(packed),
        nullableBytes(thumbnail.size() > kMaxThumbnailBytes ? QByteArray() : thumbnail) };
    // Qt counts places from 0. The eleven values take 0 to 10; a given size and date take 11 and
    // 12 and the key 13, otherwise the key takes 11.
    int place = 0;
    for (const QVariant& value : values)
        row.bindValue(place++, value);
    if (fileSize) {
        row.bindValue(place++, QVariant::fromValue(*fileSize));
        row.bindValue(place++, *lastDate);
    }
    row.bindValue(place, QVariant::fromValue(recordKey));
    Database::exec(row);

    // The statement above updates the tabMusic row in place, but programs of an earlier reading
    // would stay beside the new ones, so they are removed first. The inserts select from tabData,
    // so a record that is gone gets no program rows.
    QSqlQuery& forget = db.preparedQuery(kForgetPrograms);
    forget.bindValue(0, QVariant::fromValue(recordKey));
    Database::exec(forget);
    for (const std::uint8_t program : instrumentPrograms(details)) {
        QSqlQuery& add = db.preparedQuery(kAddProgram);
        add.bindValue(0, static_cast<int>(program));
        add.bindValue(1, QVariant::fromValue(recordKey));
        Database::exec(add);
    }
}

// "(?::t1, ?::t2, ...), (...)" for rows of values with the given casts.
QString castRows(const QStringList& casts, std::size_t rows)
{
    // Two casts and two rows give "(?::bigint, ?::bigint), (?::bigint, ?::bigint)". The casts are
    // needed because a bare marker in a VALUES list tells the server nothing about the type of its
    // column. Zero rows would give an empty text and so a broken statement; the batch loops pass
    // at least one.
    QStringList marks;
    for (const QString& cast : casts)
        marks << QStringLiteral("?::") + cast;
    const QString one = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    for (std::size_t r = 0; r < rows; ++r)
        all << one;
    return all.join(QStringLiteral(", "));
}

// Bound values per statement of a batch: well below the server's limit of 65,535.
constexpr std::size_t kMaxBatchValues = 30000;

// The program rows of a record just stored, in one statement for each number of them
// (1 to 128): ?1 the record, then the programs.
const KeptStatement& newProgramRows(std::size_t count)
{
    // Built once, on the first call, by growing a single text: one program gives "(?2, ?1)", two
    // give "(?2, ?1), (?3, ?1)". The key is one parameter shared by the rows, so it is bound once
    // however many programs there are.
    static const std::vector<KeptStatement> kStatements = [] {
        std::vector<KeptStatement> statements;
        statements.reserve(128);
        QString sql = QStringLiteral("INSERT OR IGNORE INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") VALUES ");
        for (int rows = 1; rows <= 128; ++rows) {
            if (rows > 1)
                sql += QStringLiteral(", ");
            sql += QStringLiteral("(?%1, ?1)").arg(rows + 1);
            statements.emplace_back(sql);
        }
        return statements;
    }();
    // The count must lie between 1 and 128. storeRows returns before asking for 0, and
    // instrumentPrograms cannot give more than 128.
    return kStatements[count - 1];
}

// Size and date come from one of three places: from asStored, which also promises that the record
// exists; from fileSize and lastDate, given together or not at all, as lastDate is read wherever
// fileSize is set; or, with none of these, from the record's own columns inside the statement.
// Without asStored the inserts look for the record in tabData, so a missing one stores nothing.
void storeRows(const Database& db, qint64 recordKey, const music::MusicDetails& details, const QByteArray& thumbnail,
    const StoredRecord* asStored, const qint64* fileSize, const double* lastDate,
    const QByteArray* packedAlready = nullptr)
{
    static const KeptStatement kWithReadBack(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", \"Standard\", "
        "\"Lyrics\", \"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", \"Channels\", \"Details\", "
        "\"Thumbnail\", \"FileSize\", \"LastDate\") SELECT \"RecordKey\", ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
        "?12, \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kWithValues(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", \"Standard\", "
        "\"Lyrics\", \"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", \"Channels\", \"Details\", "
        "\"Thumbnail\", \"FileSize\", \"LastDate\") SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14 WHERE EXISTS (SELECT 1 FROM \"tabData\" WHERE \"RecordKey\" = ?1)"));
    static const KeptStatement kForgetPrograms(
        QStringLiteral("DELETE FROM \"tabMusicProgram\" WHERE \"RecordKey\" = ?1"));
    static const KeptStatement kAddProgram(QStringLiteral(
        "INSERT OR IGNORE INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") SELECT ?2, ?1 WHERE EXISTS (SELECT 1 "
        "FROM \"tabData\" WHERE \"RecordKey\" = ?1)"));
    // The record just stored: it exists, and its rows go in with plain values, each
    // statement run once per record rather than once per program.
    static const KeptStatement kNewRow(QStringLiteral(
        "INSERT OR REPLACE INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", \"Standard\", "
        "\"Lyrics\", \"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", \"Channels\", \"Details\", "
        "\"Thumbnail\", \"FileSize\", \"LastDate\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14)"));

    // Encoded ahead of the branch because both stores write the same blob. It must live until the
    // statement has run, as the SQLite binding points into it.
    const QByteArray packed = packedAlready ? *packedAlready : encodeMusicDetails(details);
    if (&db.backend() != &sqliteBackend()) {
        // asStored is not handed on: without fileSize the server's statement takes size and date
        // from the record itself.
        storeRowsOnServer(db, recordKey, details, thumbnail, fileSize, lastDate, packed);
        return;
    }
    // asStored is tested first, as its statement leaves out the check for the record. Parameters 1
    // to 12 mean the same in all three statements; 13 and 14 exist only in the two that take size
    // and date as values.
    sqlite3_stmt* row = db.preparedStatement(asStored ? kNewRow : fileSize ? kWithValues : kWithReadBack);
    sqlite3_bind_int64(row, 1, recordKey);
    sqlite3_bind_int64(row, 2, static_cast<sqlite3_int64>(details.notes));
    sqlite3_bind_int(row, 3, details.drums ? 1 : 0);
    sqlite3_bind_int64(row, 4, details.polyphony);
    bindText(row, 5, music::standardName(details.standard));
    sqlite3_bind_int64(row, 6, details.lyrics);
    sqlite3_bind_int64(row, 7, details.markers);
    sqlite3_bind_int64(row, 8, details.tempoChanges);
    sqlite3_bind_int64(row, 9, details.timeSignatureChanges);
    sqlite3_bind_int(row, 10, static_cast<int>(details.channels.size()));
    sqlite3_bind_blob(row, 11, packed.constData(), static_cast<int>(packed.size()), SQLITE_STATIC);
    // A thumbnail above the limit becomes NULL and the rest of the row is still stored.
    // storedMusicRows applies the same test; if the two differed, such a row would count as
    // changed at every rereading.
    if (thumbnail.isEmpty() || thumbnail.size() > kMaxThumbnailBytes)
        sqlite3_bind_null(row, 12);
    else
        sqlite3_bind_blob(row, 12, thumbnail.constData(), static_cast<int>(thumbnail.size()), SQLITE_STATIC);
    if (asStored) {
        // The positions are looked up once and kept for later calls. That holds because
        // storeMusic, which passes asStored in, accepts only records of tabData.
        static const int fileSizeField = fieldIndexOf(tabData(), QStringLiteral("FileSize"));
        static const int lastDateField = fieldIndexOf(tabData(), QStringLiteral("LastDate"));
        bindStoredValue(row, 13, asStored->value(fileSizeField));
        bindStoredValue(row, 14, asStored->value(lastDateField));
    } else if (fileSize) {
        sqlite3_bind_int64(row, 13, *fileSize);
        sqlite3_bind_double(row, 14, *lastDate);
    }
    Database::runPrepared(row);

    if (!asStored) { // a new record has no rows of an earlier reading
        sqlite3_stmt* forget = db.preparedStatement(kForgetPrograms);
        sqlite3_bind_int64(forget, 1, recordKey);
        Database::runPrepared(forget);
    }
    const std::vector<std::uint8_t> programs = instrumentPrograms(details);
    if (asStored) {
        if (programs.empty())
            return;
        sqlite3_stmt* add = db.preparedStatement(newProgramRows(programs.size()));
        sqlite3_bind_int64(add, 1, recordKey);
        // Parameter 1 is the shared key, so the counter starts there and is raised before use: {0,
        // 33} binds 0 to ?2 and 33 to ?3.
        int place = 1;
        for (const std::uint8_t program : programs)
            sqlite3_bind_int(add, ++place, program);
        Database::runPrepared(add);
        return;
    }
    // Without the promise that the record exists, each insert checks tabData itself, so the
    // programs go in one at a time.
    for (const std::uint8_t program : programs) {
        sqlite3_stmt* add = db.preparedStatement(kAddProgram);
        sqlite3_bind_int64(add, 1, recordKey);
        sqlite3_bind_int(add, 2, program);
        Database::runPrepared(add);
    }
}

// The program rows of a record from their list as group_concat gives it ("0,33", NULL
// for none, "x" for a value that is no integer), in order; none when one of them is no
// program the details can give.
std::optional<std::vector<std::uint8_t>> parsePrograms(sqlite3_stmt* row, int column)
{
    // Bits serve here too, since group_concat promises no order and the caller needs ascending
    // numbers. NULL leaves them empty and gives an empty list, a valid answer that differs from
    // none.
    std::bitset<128> seen;
    if (!columnIsNull(row, column)) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        const int size = sqlite3_column_bytes(row, column);
        int value = -1;
        // The loop goes one step past the text so that the end closes the last number as a comma
        // does. In "0,33" the comma stores 0, the two digits build 33, and the end stores it.
        for (int i = 0; i <= size; ++i) {
            if (i == size || text[i] == ',') {
                // -1 means that no digit has come since the last comma, so an empty item as in
                // "0,,33" is refused just like a number above 127.
                if (value < 0 || value > 127)
                    return std::nullopt;
                seen.set(static_cast<std::size_t>(value));
                value = -1;
            } else if (text[i] >= '0' && text[i] <= '9' && value <= 127) {
                // The limit tested before each digit keeps a long number from overflowing: 1280
                // grows to 128, and its last digit then falls through to the refusal below.
                value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
            } else {
                return std::nullopt; // a text, a real, a sign: not as storeRows writes it
            }
        }
    }
    std::vector<std::uint8_t> programs;
    for (std::size_t program = 0; program < seen.size(); ++program) {
        if (seen.test(program))
            programs.push_back(static_cast<std::uint8_t>(program));
    }
    return programs;
}

// What storeChangedMusic decides by. The program list is read only when rowHolds is true;
// otherwise everything is written again and nobody needs it.
struct StoredMusicRows
{
    bool exists = false; // the record
    bool rowHolds = false; // its tabMusic row holds exactly what storeRows would write
    std::optional<std::vector<std::uint8_t>> programs; // its program rows (see parsePrograms)
};

// The record's tabMusic row compared with what storeRows would write from its read-back
// FileSize and LastDate, and its program rows, in one statement.
StoredMusicRows storedMusicRows(const Database& db, qint64 recordKey, const music::MusicDetails& details,
    const QByteArray& packed, const QByteArray& thumbnail)
{
    // The join starts from tabData, which tells three cases apart: no result row means no record,
    // a NULL in m."RecordKey" means a record without music, and anything else is a row to compare.
    static const KeptStatement kRow(QStringLiteral(
        "SELECT m.\"RecordKey\", m.\"Notes\", m.\"Drums\", m.\"Polyphony\", m.\"Standard\", m.\"Lyrics\", "
        "m.\"Markers\", m.\"TempoChanges\", m.\"TimeSignatureChanges\", m.\"Channels\", m.\"Details\", "
        "m.\"Thumbnail\", m.\"FileSize\", m.\"LastDate\", d.\"FileSize\", d.\"LastDate\", (SELECT "
        "group_concat(CASE typeof(p.\"Program\") WHEN 'integer' THEN p.\"Program\" ELSE 'x' END) FROM "
        "\"tabMusicProgram\" p WHERE p.\"RecordKey\" = d.\"RecordKey\") FROM "
        "\"tabData\" d LEFT JOIN \"tabMusic\" m ON m.\"RecordKey\" = d.\"RecordKey\" WHERE d.\"RecordKey\" = ?1"));
    KeptRows rows(db.preparedStatement(kRow));
    sqlite3_stmt* row = rows.handle();
    sqlite3_bind_int64(row, 1, recordKey);
    StoredMusicRows stored;
    stored.exists = rows.step();
    if (!stored.exists || columnIsNull(row, 0))
        return stored;
    const char* standard = music::standardName(details.standard);
    const bool thumbnailKept = !thumbnail.isEmpty() && thumbnail.size() <= kMaxThumbnailBytes;
    // This has to mirror storeRows column by column, with the same NULLs for a missing standard or
    // thumbnail; a column added there but not here could keep an old value unnoticed. Result
    // columns count from 0, so column 1 is parameter 2 there. At the end the row's size and date
    // are held against the record's: column 12 against 14, and 13 against 15.
    stored.rowHolds = columnHoldsInteger(row, 1, static_cast<qint64>(details.notes))
        && columnHoldsInteger(row, 2, details.drums ? 1 : 0) && columnHoldsInteger(row, 3, details.polyphony)
        && (standard ? columnHoldsText(row, 4, standard) : columnIsNull(row, 4))
        && columnHoldsInteger(row, 5, details.lyrics) && columnHoldsInteger(row, 6, details.markers)
        && columnHoldsInteger(row, 7, details.tempoChanges) && columnHoldsInteger(row, 8, details.timeSignatureChanges)
        && columnHoldsInteger(row, 9, static_cast<qint64>(details.channels.size())) && columnHoldsBlob(row, 10, packed)
        && (thumbnailKept ? columnHoldsBlob(row, 11, thumbnail) : columnIsNull(row, 11)) && columnsHoldSame(row, 12, 14)
        && columnsHoldSame(row, 13, 15);
    if (stored.rowHolds)
        stored.programs = parsePrograms(row, 16);
    return stored;
}

// Four bytes, lowest first, whatever the byte order of the machine: 300 becomes 2c 01 00 00 in
// hexadecimal. PackedReader::number puts them together again.
void appendNumber(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xff));
}

// Writes a count byte, then each name as a length byte and its bytes. Names beyond the first limit
// are left out, and those longer than the second are cut. Neither limit may exceed 255, as one
// byte holds the number and the reader would otherwise lose its place.
void appendNames(QByteArray& out, const std::vector<std::string>& names)
{
    const std::size_t count = std::min(names.size(), music::kMaxNames);
    out.append(static_cast<char>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::min(names[i].size(), music::kMaxNameBytes);
        out.append(static_cast<char>(length));
        out.append(names[i].data(), static_cast<qsizetype>(length));
    }
}

// Reads the packed form front to back; every read past the end fails the whole.
class PackedReader
{
public:
    explicit PackedReader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }

    // Past the end this gives 0 and clears m_ok, which nothing sets again. Callers can therefore
    // read on and ask ok() later; a count read past the end is 0, so a loop over it does nothing.
    std::uint8_t byte()
    {
        if (m_at >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<std::uint8_t>(m_bytes[m_at++]);
    }

    std::uint32_t number()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t { byte() } << shift;
        return value;
    }

    std::vector<std::string> names()
    {
        // The count is a single byte, so damaged data can ask for 255 names at most.
        std::vector<std::string> names(byte());
        for (std::string& name : names) {
            const std::uint8_t length = byte();
            // Must come before assign, which would otherwise read beyond the array: with 3 bytes
            // left and a length of 5 the whole read fails.
            if (m_bytes.size() - m_at < length) {
                m_ok = false;
                return {};
            }
            name.assign(m_bytes.constData() + m_at, length);
            m_at += length;
        }
        return names;
    }

private:
    // A reference, not a copy: the packed bytes have to outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace

void ensureMusicTables(QSqlDatabase& db)
{
    if (!isFileConnection(db)) {
        // Made on opening; a user that could not add them is told so.
        requireServerTable(db, QStringLiteral("tabMusic"));
        requireServerTable(db, QStringLiteral("tabMusicProgram"));
        return;
    }
    QSqlQuery query(db);
    // Looked up first: a catalogue that has the tables is not written to.
    run(query,
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('tabMusic', 'tabMusicProgram', "
                       "'idxMusicProgramRecord', 'trgMusicRecordGone')"));
    // The number has to match the list of names in the query. If an object is added to the list
    // but not counted here, the statements below run on every call.
    if (query.next() && query.value(0).toInt() == 4)
        return;
    // Ends the lookup, so that it is no longer reading when the transaction begins.
    query.finish();
    inTransaction(db, [&] {
        // IF NOT EXISTS makes this fill in just what is lacking, even if another program has made
        // some of it since the lookup. An object that exists stays as it is, so editing a
        // definition here does not alter catalogues that already have it.
        for (const char* statement : {
                 "CREATE TABLE IF NOT EXISTS \"tabMusic\" (\"RecordKey\" INTEGER PRIMARY KEY, \"Notes\" INTEGER NOT "
                 "NULL, \"Drums\" INTEGER NOT NULL, \"Polyphony\" INTEGER NOT NULL, \"Standard\" TEXT, \"Lyrics\" "
                 "INTEGER NOT NULL, \"Markers\" INTEGER NOT NULL, \"TempoChanges\" INTEGER NOT NULL, "
                 "\"TimeSignatureChanges\" INTEGER NOT NULL, \"Channels\" INTEGER NOT NULL, \"Details\" BLOB, "
                 "\"Thumbnail\" BLOB, \"FileSize\" INTEGER, \"LastDate\" REAL)",
                 "CREATE TABLE IF NOT EXISTS \"tabMusicProgram\" (\"Program\" INTEGER NOT NULL, \"RecordKey\" "
                 "INTEGER NOT NULL, PRIMARY KEY (\"Program\", \"RecordKey\")) WITHOUT ROWID",
                 // For removing a record's rows; the primary key serves the finds.
                 "CREATE INDEX IF NOT EXISTS \"idxMusicProgramRecord\" ON \"tabMusicProgram\" (\"RecordKey\")",
                 // RecordKey values are never reused, so a row can only ever belong to its record.
                 "CREATE TRIGGER IF NOT EXISTS \"trgMusicRecordGone\" AFTER DELETE ON \"tabData\" BEGIN DELETE FROM "
                 "\"tabMusic\" WHERE \"RecordKey\" = OLD.\"RecordKey\"; DELETE FROM \"tabMusicProgram\" WHERE "
                 "\"RecordKey\" = OLD.\"RecordKey\"; END",
             })
            run(query, QString::fromLatin1(statement));
    });
}

// The row gets the size and date of the record, from asStored or read back. packed, when given, is
// written unchecked and must be what encodeMusicDetails gives for these same details; it spares
// encoding them twice.
void storeMusic(const Database& db, qint64 recordKey, const music::MusicDetails& details, const QByteArray& thumbnail,
    const StoredRecord* asStored, const QByteArray* packed)
{
    // storeRows picks FileSize and LastDate out of asStored by their positions in tabData, which
    // would mean other fields in a record of another source.
    if (asStored && &asStored->source() != &tabData())
        throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
    storeRows(db, recordKey, details, thumbnail, asStored, nullptr, nullptr, packed);
}

// The given size and date are stored even if the record holds others, so the row describes the
// file as it was read and can be held against the record later.
void storeFileMusic(const Database& db, qint64 recordKey, const music::MusicDetails& details,
    const QByteArray& thumbnail, qint64 fileSize, double lastDate)
{
    storeRows(db, recordKey, details, thumbnail, nullptr, &fileSize, &lastDate);
}

// Gives whether anything was written. On SQLite a missing record gives false, and a record whose
// rows already match is only read. On a server nothing is compared: the rows are stored and the
// answer is true.
bool storeChangedMusic(
    const Database& db, qint64 recordKey, const music::MusicDetails& details, const QByteArray& thumbnail)
{
    if (&db.backend() != &sqliteBackend()) {
        storeRows(db, recordKey, details, thumbnail, nullptr, nullptr, nullptr);
        return true;
    }
    static const KeptStatement kForgetProgram(
        QStringLiteral("DELETE FROM \"tabMusicProgram\" WHERE \"Program\" = ?2 AND \"RecordKey\" = ?1"));
    static const KeptStatement kAddProgram(QStringLiteral(
        "INSERT OR IGNORE INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") SELECT ?2, ?1 WHERE EXISTS (SELECT 1 "
        "FROM \"tabData\" WHERE \"RecordKey\" = ?1)"));

    // The same details always encode to the same bytes, which is what lets the stored blob be
    // compared as a whole.
    const QByteArray packed = encodeMusicDetails(details);
    const StoredMusicRows stored = storedMusicRows(db, recordKey, details, packed, thumbnail);
    if (!stored.exists)
        return false;
    // A row that differs, or a program row no reading gives: all of them written again.
    if (!stored.rowHolds || !stored.programs) {
        storeRows(db, recordKey, details, thumbnail, nullptr, nullptr, nullptr);
        return true;
    }
    // Both lists in order: a row of one that the other lacks is removed or added.
    const std::vector<std::uint8_t> wanted = instrumentPrograms(details);
    std::vector<std::uint8_t> gone;
    std::vector<std::uint8_t> added;
    const std::vector<std::uint8_t>& programs = *stored.programs;
    bool written = false;
    // With {0, 33} stored and {0, 40} wanted, gone becomes {33} and added {40}, while the row for
    // 0 is not touched. Equal lists leave both empty and the result false. set_difference needs
    // ascending input, which parsePrograms and instrumentPrograms both give.
    std::set_difference(programs.begin(), programs.end(), wanted.begin(), wanted.end(), std::back_inserter(gone));
    std::set_difference(wanted.begin(), wanted.end(), programs.begin(), programs.end(), std::back_inserter(added));
    for (const std::uint8_t program : gone) {
        sqlite3_stmt* forget = db.preparedStatement(kForgetProgram);
        sqlite3_bind_int64(forget, 1, recordKey);
        sqlite3_bind_int(forget, 2, program);
        Database::runPrepared(forget);
        written = true;
    }
    for (const std::uint8_t program : added) {
        sqlite3_stmt* add = db.preparedStatement(kAddProgram);
        sqlite3_bind_int64(add, 1, recordKey);
        sqlite3_bind_int(add, 2, program);
        Database::runPrepared(add);
        written = true;
    }
    return written;
}

std::optional<StoredMusic> storedMusic(const Database& db, qint64 recordKey)
{
    QSqlQuery query(db.connection());
    // Freshness is selected as a column and not used as a filter, so music from an earlier state
    // of the file is still returned, marked as not fresh. The LEFT JOIN keeps the row even where
    // tabData has no record for it.
    query.prepare(
        QStringLiteral("SELECT m.\"Notes\", m.\"Drums\", m.\"Polyphony\", m.\"Standard\", m.\"Lyrics\", "
                       "m.\"Markers\", m.\"TempoChanges\", m.\"TimeSignatureChanges\", m.\"Details\", "
                       "m.\"Thumbnail\", (%1) FROM \"tabMusic\" m LEFT JOIN \"tabData\" d ON d.\"RecordKey\" = "
                       "m.\"RecordKey\" WHERE m.\"RecordKey\" = ?")
            .arg(freshMusicCondition(db.backend())));
    query.addBindValue(recordKey);
    if (!query.exec())
        throw storeRefused(query);
    if (!query.next())
        return std::nullopt;
    StoredMusic stored;
    music::MusicDetails& details = stored.details;
    details.notes = query.value(0).toULongLong();
    details.drums = query.value(1).toInt() != 0;
    details.polyphony = query.value(2).toUInt();
    const QString standard = query.value(3).toString();
    // The text is matched against standardName, the function storeRows wrote it with, so both
    // directions share one spelling. A text that is none of the three names leaves the standard as
    // MusicDetails starts out.
    for (const music::Standard known : { music::Standard::GM, music::Standard::GS, music::Standard::XG }) {
        if (standard == QLatin1String(music::standardName(known)))
            details.standard = known;
    }
    details.lyrics = query.value(4).toUInt();
    details.markers = query.value(5).toUInt();
    details.tempoChanges = query.value(6).toUInt();
    details.timeSignatureChanges = query.value(7).toUInt();
    // A blob that cannot be decoded counts as no stored music, so a caller does not get the counts
    // without their channels. A NULL blob arrives as an empty array and fails at the version byte.
    if (!decodeMusicDetails(query.value(8).toByteArray(), details))
        return std::nullopt;
    stored.thumbnail = query.value(9).toByteArray();
    stored.fresh = query.value(10).toBool();
    return stored;
}

QString freshMusicCondition(const CatalogueBackend& backend)
{
    // Written for the aliases m (tabMusic) and d (tabData), which the surrounding query must use.
    // The first part matters after a LEFT JOIN: without a record the columns of d are NULL, and
    // this makes the answer false instead of unknown.
    return QStringLiteral("d.\"RecordKey\" IS NOT NULL AND ") + freshRowCondition(backend, QStringLiteral("m"));
}

// The layout is a version byte, 16 bytes of drum keys, a channel count, the channels, then track
// names and instrument names. A channel takes 8 bytes and 3 more for each of its programs.
// decodeMusicDetails reads in exactly this order, so both must change together, along with
// kPackedVersion.
QByteArray encodeMusicDetails(const music::MusicDetails& details)
{
    QByteArray out;
    // Only an estimate to save reallocations; append grows the array when names or programs need
    // more. Twelve bytes are enough for a channel with one program (8 + 3).
    out.reserve(64 + static_cast<qsizetype>(details.channels.size()) * 12);
    out.append(kPackedVersion);
    // Key k is bit k % 8 of byte k / 8: key 38 is bit 6 of byte 4 and adds 0x40 to it.
    for (std::size_t byte = 0; byte < 16; ++byte) {
        unsigned bits = 0;
        for (std::size_t bit = 0; bit < 8; ++bit)
            bits |= details.drumKeys.test(byte * 8 + bit) ? 1u << bit : 0u;
        out.append(static_cast<char>(bits));
    }
    out.append(static_cast<char>(details.channels.size()));
    for (const music::ChannelMusic& channel : details.channels) {
        out.append(static_cast<char>(channel.channel));
        appendNumber(out, channel.notes);
        out.append(static_cast<char>(channel.lowest));
        out.append(static_cast<char>(channel.highest));
        out.append(static_cast<char>(channel.programs.size())); // at most 128
        for (const music::ProgramUse& use : channel.programs) {
            out.append(static_cast<char>(use.program));
            out.append(static_cast<char>(use.bankMsb));
            out.append(static_cast<char>(use.bankLsb));
        }
    }
    appendNames(out, details.trackNames);
    appendNames(out, details.instrumentNames);
    return out;
}

// Touches the target only after the whole blob has proved readable, and then only the four members
// the packed form carries; storedMusic fills the others from the columns. On false the target is
// as it was.
bool decodeMusicDetails(const QByteArray& packed, music::MusicDetails& into)
{
    PackedReader in(packed);
    if (in.byte() != kPackedVersion)
        return false;
    std::bitset<128> drumKeys;
    for (std::size_t byte = 0; byte < 16; ++byte) {
        const std::uint8_t bits = in.byte();
        for (std::size_t bit = 0; bit < 8; ++bit)
            drumKeys.set(byte * 8 + bit, (bits >> bit) & 1);
    }
    std::vector<music::ChannelMusic> channels(in.byte());
    for (music::ChannelMusic& channel : channels) {
        channel.channel = in.byte();
        channel.notes = in.number();
        channel.lowest = in.byte();
        channel.highest = in.byte();
        channel.programs.resize(in.byte());
        for (music::ProgramUse& use : channel.programs) {
            use.program = in.byte();
            use.bankMsb = in.byte();
            use.bankLsb = in.byte();
        }
        // Asked after each channel, so a blob that was cut short ends the loop at the first
        // channel reaching past its end, and not after all those its count byte announces.
        if (!in.ok() || channel.channel < 1 || channel.channel > 16)
            return false;
    }
    // Separate statements in the order of writing: as two arguments of one call they could be
    // evaluated in either order and swap the lists.
    std::vector<std::string> trackNames = in.names();
    std::vector<std::string> instrumentNames = in.names();
    // Bytes left over are refused like missing ones, since either way the counts did not fit the
    // data.
    if (!in.ok() || !in.atEnd())
        return false;
    into.drumKeys = drumKeys;
    into.channels = std::move(channels);
    into.trackNames = std::move(trackNames);
    into.instrumentNames = std::move(instrumentNames);
    return true;
}

// Program rows are only added here, which fits records that have none yet. A key may occur once
// per batch, because PostgreSQL refuses an ON CONFLICT DO UPDATE that would change one row twice
// in a statement.
void insertServerMusic(const Database& db, std::span<const KeyedMusic> rows)
{
    if (rows.empty())
        return;
    requireServerTable(db.path(), QStringLiteral("tabMusic"));
    requireServerTable(db.path(), QStringLiteral("tabMusicProgram"));
    // One cast per column, in the order of the alias list of v and of the bindValue calls below;
    // the three must change together. The batch size follows from the length of this list.
    static const QStringList kCasts { QStringLiteral("bigint"), QStringLiteral("bigint"), QStringLiteral("bigint"),
        QStringLiteral("bigint"), QStringLiteral("text"), QStringLiteral("bigint"), QStringLiteral("bigint"),
        QStringLiteral("bigint"), QStringLiteral("bigint"), QStringLiteral("bigint"), QStringLiteral("bytea"),
        QStringLiteral("bytea") };
    // 30000 / 12 gives 2500 records per statement, so 5200 records go in three: 2500, 2500 and
    // 200.
    const std::size_t perStatement = kMaxBatchValues / static_cast<std::size_t>(kCasts.size());
    for (std::size_t from = 0; from < rows.size(); from += perStatement) {
        const std::size_t to = std::min(rows.size(), from + perStatement);
        // A query of its own and not a kept one, since the text depends on how many rows the batch
        // has.
        QSqlQuery query(db.connection());
        // FileSize and LastDate read back from the records, as for one record.
        Database::prepare(query,
            QStringLiteral(
                "INSERT INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", "
                "\"Standard\", \"Lyrics\", \"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", "
                "\"Channels\", \"Details\", \"Thumbnail\", \"FileSize\", \"LastDate\") SELECT v.k, v.n, v.dr, "
                "v.p, v.st, v.ly, v.ma, v.tc, v.ts, v.ch, v.de, v.th, d.\"FileSize\", d.\"LastDate\" FROM "
                "(VALUES %1) AS v (k, n, dr, p, st, ly, ma, tc, ts, ch, de, th) JOIN \"tabData\" d ON "
                "d.\"RecordKey\" = v.k ON CONFLICT (\"RecordKey\") DO UPDATE SET \"Notes\" = EXCLUDED.\"Notes\", "
                "\"Drums\" = EXCLUDED.\"Drums\", \"Polyphony\" = EXCLUDED.\"Polyphony\", \"Standard\" = "
                "EXCLUDED.\"Standard\", \"Lyrics\" = EXCLUDED.\"Lyrics\", \"Markers\" = EXCLUDED.\"Markers\", "
                "\"TempoChanges\" = EXCLUDED.\"TempoChanges\", \"TimeSignatureChanges\" = "
                "EXCLUDED.\"TimeSignatureChanges\", \"Channels\" = EXCLUDED.\"Channels\", \"Details\" = "
                "EXCLUDED.\"Details\", \"Thumbnail\" = EXCLUDED.\"Thumbnail\", \"FileSize\" = "
                "EXCLUDED.\"FileSize\", \"LastDate\" = EXCLUDED.\"LastDate\"")
                .arg(castRows(kCasts, to - from)));
        // Counts on across the whole batch, twelve places to a record, so the second record starts
        // at 12.
        int place = 0;
        for (std::size_t r = from; r < to; ++r) {
            const KeyedMusic& row = rows[r];
            // The program loop further down reads details without asking again; that holds because
            // by then each row has passed this test.
            if (!row.details || !row.packed || !row.thumbnail)
                throw AppError(kInvalidArgument, QStringLiteral("Invalid argument."));
            const music::MusicDetails& details = *row.details;
            const char* standard = music::standardName(details.standard);
            query.bindValue(place++, QVariant::fromValue(row.recordKey));
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.notes)));
            query.bindValue(place++, details.drums ? 1 : 0);
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.polyphony)));
            query.bindValue(
                place++, standard ? QVariant(QString::fromLatin1(standard)) : QVariant(QMetaType::fromType<QString>()));
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.lyrics)));
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.markers)));
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.tempoChanges)));
            query.bindValue(place++, QVariant::fromValue(static_cast<qint64>(details.timeSignatureChanges)));
            query.bindValue(place++, static_cast<int>(details.channels.size()));
            query.bindValue(place++, QVariant(*row.packed));
            query.bindValue(
                place++, nullableBytes(row.thumbnail->size() > kMaxThumbnailBytes ? QByteArray() : *row.thumbnail));
        }
        Database::exec(query);
    }

    // Gathered over all records first, so that the batches are cut by the number of program rows;
    // the programs of one record may fall into two statements.
    std::vector<std::pair<qint64, int>> programs;
    for (const KeyedMusic& row : rows) {
        for (const std::uint8_t program : instrumentPrograms(*row.details))
            programs.emplace_back(row.recordKey, program);
    }
    // Two values to a row, so up to 15000 rows in a statement.
    const std::size_t programsPerStatement = kMaxBatchValues / 2;
    for (std::size_t from = 0; from < programs.size(); from += programsPerStatement) {
        const std::size_t to = std::min(programs.size(), from + programsPerStatement);
        QSqlQuery query(db.connection());
        Database::prepare(query,
            QStringLiteral("INSERT INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") VALUES %1 ON CONFLICT DO "
                           "NOTHING")
                .arg(castRows({ QStringLiteral("bigint"), QStringLiteral("bigint") }, to - from)));
        int place = 0;
        for (std::size_t r = from; r < to; ++r) {
            // The pair has the key first but the column list starts with Program, hence second
            // before first.
            query.bindValue(place++, programs[r].second);
            query.bindValue(place++, QVariant::fromValue(programs[r].first));
        }
        Database::exec(query);
    }
}

} // namespace sdx::catalogue
