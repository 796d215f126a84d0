/*
 * Checks storeChangedMusic, storeChangedFingerprint and storeChangedSimilarity, which write only
 * what differs, against storeMusic, storeFingerprint and storeSimilarity as the reference. A
 * typical case stores a baseline, changes the input or the tables, and runs the function under
 * writesOf to count the rows it wrote. It then keeps the text rowsOf gives, stores the same input
 * through the reference and expects the same text. The cases of a test share one database and one
 * record, m_key, so each pass first puts back what an earlier one may have changed. The last test
 * covers the column comparisons on their own.
 */
#include "CatalogueFixture.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Schema.h"
#include "catalogue/SimilarityTable.h"
#include "catalogue/SqliteHandle.h"
#include "catalogue/StoredRecord.h"
#include "catalogue/StoredRowStatement.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace sdx::test {
namespace {

// The baseline reading that the cases alter. Channel 1 has programs 0 and 33 and so gives two rows
// in tabMusicProgram; the expected write counts build on these two. Channel 10 repeats program 0,
// but as a drum kit it adds no row.
music::MusicDetails details()
{
    music::MusicDetails details;
    details.notes = 300;
    details.drums = true;
    details.drumKeys.set(36);
    details.polyphony = 4;
    details.standard = music::Standard::GM;
    details.lyrics = 2;
    details.trackNames = { "Bass" };
    details.channels = {
        { 1, { { 0, 0, 0 }, { 33, 0, 0 } }, 200, 40, 70 },
        { 10, { { 0, 0, 0 } }, 100, 36, 36 }, // a drum kit: not an instrument
    };
    return details;
}

// Fixture with two records, of which the tests use the one titled "a". Its size and date have
// known values, so that a test can build a StoredRecord that agrees with the row in tabData.
class ChangedRowsTest : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the lines
        // below would run with m_db still null.
        if (IsSkipped())
            return;
        addTitles({ QStringLiteral("a"), QStringLiteral("b") });
        // The size differs per record, as 5000 plus its key. The date has a quarter as its
        // fraction, which a double holds exactly, so comparing it byte for byte does not depend on
        // rounding.
        m_db->execute(
            QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = 5000 + \"RecordKey\", \"LastDate\" = 45000.25"));
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"Title\" = 'a'")) && query.next());
        m_key = query.value(0).toLongLong();
    }

    // Rows written (inserted, replaced, updated or deleted) by body.
    int writesOf(const std::function<void()>& body) const
    {
        // SQLite counts changes per connection from its opening, so the difference is what body
        // wrote. Body must therefore write through m_db; rows written by another connection would
        // not be counted.
        sqlite3* handle = catalogue::sqliteHandle(m_db->connection());
        const int before = sqlite3_total_changes(handle);
        body();
        return sqlite3_total_changes(handle) - before;
    }

    // Every row of the record in the table, each value as SQL spells it (so that 1 and
    // 1.0, a text and a blob differ).
    QStringList rowsOf(const QString& table) const
    {
        // Takes the column names from the table itself, so that the comparison covers every column
        // without a list to keep up to date here.
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)));
        QStringList quoted;
        while (query.next())
            quoted << QStringLiteral("quote(\"%1\")").arg(query.value(0).toString());
        // The quoted values are joined into one text per row. quote() matters for NULL as well: it
        // gives the word NULL, while a bare NULL in the chain of || would make the whole row NULL.
        // Sorting by that text makes two readings comparable whatever order the rows were written
        // in.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM \"%2\" WHERE RecordKey = %3 ORDER BY 1")
                                   .arg(quoted.join(QStringLiteral(" || '|' || ")), table)
                                   .arg(m_key)));
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString();
        return rows;
    }

    // Both tables in one list, so that a single comparison covers the details row and the program
    // rows.
    QStringList musicRows() const
    {
        return rowsOf(QStringLiteral("tabMusic")) + rowsOf(QStringLiteral("tabMusicProgram"));
    }

    qint64 m_key = 0;
};

// The music rows storeChangedMusic leaves are always those storeMusic writes; it writes
// nothing where they already are, and of the program rows only those that differ.
TEST_F(ChangedRowsTest, ChangedMusicLeavesTheRowsStoreMusicWouldWrite)
{
    SDX_SKIP_ON_SERVER("counts the rows SQLite writes");
    struct Case
    {
        const char* name;
        // Left empty where the file reads as before; the loop tests for that, because calling an
        // empty std::function throws.
        std::function<void(music::MusicDetails&, QByteArray& thumbnail)> reread; // the file read again
        const char* meanwhile; // SQL run after the first store, %1 the record's key
        int writes; // rows written by the second store
    };
    // Writing the row again: the row, the two program rows removed and added again.
    // (The programs are also in the packed details: another program changes the row.)
    constexpr int kWhole = 5;
    // The counts follow from kWhole = 1 + 2 + 2. A third instrument gives 1 row, 2 removed and 3
    // added, 6 in all; one instrument less gives 1 + 2 + 1 = 4. A stray program row is one more to
    // remove, so 1 + 3 + 2 = 6. A lost program row leaves the details row as it was, and only the
    // missing row is added, hence 1.
    const Case cases[] = {
        { "nothing changed", {}, nullptr, 0 },
        { "a thumbnail too long to keep, none kept", [](auto&, QByteArray& t) { t = QByteArray(2000, 'x'); },
            "UPDATE tabMusic SET Thumbnail = NULL WHERE RecordKey = %1", 0 },
        { "an instrument more",
            [](music::MusicDetails& d, auto&) {
                d.channels[0].programs.push_back({ 48, 0, 0 });
            },
            nullptr, kWhole + 1 },
        { "an instrument less", [](music::MusicDetails& d, auto&) { d.channels[0].programs.pop_back(); }, nullptr,
            kWhole - 1 },
        { "more notes", [](music::MusicDetails& d, auto&) { d.notes = 301; }, nullptr, kWhole },
        { "another track name", [](music::MusicDetails& d, auto&) { d.trackNames = { "Bass 2" }; }, nullptr, kWhole },
        { "another thumbnail", [](auto&, QByteArray& t) { t = "roll 2"; }, nullptr, kWhole },
        { "the record changed since", {}, "UPDATE tabData SET LastDate = 45001.5 WHERE RecordKey = %1", kWhole },
        { "no row yet", {}, "DELETE FROM tabMusic WHERE RecordKey = %1", kWhole },
        { "a program row lost", {}, "DELETE FROM tabMusicProgram WHERE RecordKey = %1 AND Program = 33", 1 },
        { "a program row no reading gives", {}, "INSERT INTO tabMusicProgram (Program, RecordKey) VALUES ('x', %1)",
            kWhole + 1 },
        { "a program row stored as a blob", {},
            "INSERT INTO tabMusicProgram (Program, RecordKey) VALUES (CAST('5' AS BLOB), %1)", kWhole + 1 },
        // Equal in SQL, not in what is stored.
        { "the standard stored as a blob", {}, "UPDATE tabMusic SET Standard = CAST('GM' AS BLOB) WHERE RecordKey = %1",
            kWhole },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the same state. The date has to be back before storeMusic runs, so
        // that the record and its music row agree until the case's own SQL sets them apart.
        m_db->execute(QStringLiteral("DELETE FROM tabMusic"));
        m_db->execute(QStringLiteral("DELETE FROM tabMusicProgram"));
        m_db->execute(QStringLiteral("UPDATE tabData SET LastDate = 45000.25"));
        catalogue::storeMusic(*m_db, m_key, details(), QByteArray("roll"));
        if (c.meanwhile)
            m_db->execute(QString::fromLatin1(c.meanwhile).arg(m_key));
        music::MusicDetails reread = details();
        QByteArray thumbnail("roll");
        if (c.reread)
            c.reread(reread, thumbnail);
        bool written = false;
        // The count and the returned flag are checked separately: the flag must be true even when
        // a single program row was all that was written.
        EXPECT_EQ(writesOf([&] { written = catalogue::storeChangedMusic(*m_db, m_key, reread, thumbnail); }), c.writes);
        EXPECT_EQ(written, c.writes != 0);
        // Taken before storeMusic runs, since that call may replace the rows under test.
        const QStringList left = musicRows();
        catalogue::storeMusic(*m_db, m_key, reread, thumbnail);
        EXPECT_EQ(left, musicRows());
    }
}

TEST_F(ChangedRowsTest, ChangedMusicOfARecordThatIsGoneStoresNothing)
{
    // The fixture adds two records, so no record has a key this far on.
    const qint64 gone = m_key + 100;
    EXPECT_FALSE(catalogue::storedMusic(*m_db, gone));
    catalogue::storeChangedMusic(*m_db, gone, details(), QByteArray("roll"));
    EXPECT_FALSE(catalogue::storedMusic(*m_db, gone));
    QSqlQuery query(m_db->connection());
    // Counts the whole table, not one key: this test stores no other music, so any row found would
    // come from the call above.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM \"tabMusicProgram\"")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

// On either back end the details are stored, and stored again when they change.
TEST_F(ChangedRowsTest, ChangedMusicIsStoredAndReadBack)
{
    // The first call finds no row and adds one; the second finds it and must replace it. Programs
    // 0 and 33 give way to 40 alone, which is why the query at the end expects one row and then no
    // more.
    catalogue::storeChangedMusic(*m_db, m_key, details(), QByteArray("roll"));
    music::MusicDetails other = details();
    other.notes = 5;
    other.channels[0].programs = { { 40, 0, 0 } };
    catalogue::storeChangedMusic(*m_db, m_key, other, QByteArray("roll 2"));
    const auto stored = catalogue::storedMusic(*m_db, m_key);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->fresh);
    EXPECT_EQ(stored->details.notes, 5u);
    EXPECT_EQ(stored->thumbnail, QByteArray("roll 2"));
    // The drum channel stays in the stored details, although it has no row in tabMusicProgram.
    ASSERT_EQ(stored->details.channels.size(), 2u);
    EXPECT_EQ(stored->details.channels[0].programs, other.channels[0].programs);
    QSqlQuery query(m_db->connection());
    // This test also runs on the server, where PostgreSQL folds unquoted names to lower case; the
    // quotes keep the column and table names as spelled.
    query.prepare(QStringLiteral("SELECT \"Program\" FROM \"tabMusicProgram\" WHERE \"RecordKey\" = ?"));
    query.addBindValue(m_key);
    ASSERT_TRUE(query.exec() && query.next());
    EXPECT_EQ(query.value(0).toInt(), 40);
    EXPECT_FALSE(query.next());
}

// Stands for a record whose values are at hand from storing it. Only the size and the date are
// set, the two values the tests here vary or match with tabData.
catalogue::StoredRecord asStored(qint64 fileSize, double lastDate)
{
    catalogue::StoredRecord record(catalogue::tabData());
    record.setValue(QStringLiteral("FileSize"), fileSize);
    record.setValue(QStringLiteral("LastDate"), lastDate);
    return record;
}

// The rows of a record just stored (its values bound, the packed details given or not)
// are those written from its read-back values, with no program, one, some and every one.
TEST_F(ChangedRowsTest, MusicOfARecordJustStoredIsTheMusicStoredFromItsReadBack)
{
    SDX_SKIP_ON_SERVER("reads the rows as SQLite spells them");
    // Replaces the programs of channel 1 by 0 to count - 1. The largest count, 128, ends at
    // program 127, the highest MIDI has, so the cast to a byte loses nothing.
    const auto withPrograms = [](int count) {
        music::MusicDetails d = details();
        d.channels[0].programs.clear();
        for (int program = 0; program < count; ++program)
            d.channels[0].programs.push_back({ static_cast<std::uint8_t>(program), 0, 0 });
        return d;
    };
    // Covers no row, a single one, a few, and both sides of the full set: 127 leaves one program
    // out, 128 has them all.
    for (const int count : { 0, 1, 2, 127, 128 }) {
        for (const bool packedGiven : { false, true }) {
            SCOPED_TRACE(QStringLiteral("%1 programs, packed %2").arg(count).arg(packedGiven).toStdString());
            const music::MusicDetails d = withPrograms(count);
            m_db->execute(QStringLiteral("DELETE FROM tabMusic"));
            m_db->execute(QStringLiteral("DELETE FROM tabMusicProgram"));
            catalogue::storeMusic(*m_db, m_key, d, QByteArray("roll"));
            const QStringList fromReadBack = musicRows();
            // Makes sure the reference itself is right before anything is compared with it. With a
            // count of 0 the drum kit's program 0 must still give no row.
            EXPECT_EQ(rowsOf(QStringLiteral("tabMusicProgram")).size(), count);

            m_db->execute(QStringLiteral("DELETE FROM tabMusic"));
            m_db->execute(QStringLiteral("DELETE FROM tabMusicProgram"));
            // The same size and date that SetUp gave the record in tabData. With other values the
            // music rows would differ for that reason alone.
            const catalogue::StoredRecord record = asStored(5000 + m_key, 45000.25);
            const QByteArray packed = catalogue::encodeMusicDetails(d);
            // The packed form is an optional extra argument; whether it is passed or left null,
            // the rows must come out the same.
            catalogue::storeMusic(*m_db, m_key, d, QByteArray("roll"), &record, packedGiven ? &packed : nullptr);
            EXPECT_EQ(musicRows(), fromReadBack);
        }
    }
}

TEST_F(ChangedRowsTest, ChangedFingerprintIsWrittenOnlyWhenItsBytesDiffer)
{
    SDX_SKIP_ON_SERVER("counts the rows SQLite writes");
    const catalogue::StoredFingerprint first { QStringLiteral("00112233445566778899aabbccddeeff"), 77, 300 };
    struct Case
    {
        const char* name;
        catalogue::StoredFingerprint fingerprint;
        qint64 fileSize;
        double lastDate;
        bool written;
    };
    // Each case differs from the baseline in one respect. The hash in capitals is the same number
    // but other bytes, so it counts as a change. A size of 5001 or a date of 45000.5 is enough to
    // write the row even though the fingerprint itself is the same.
    const Case cases[] = {
        { "the same", first, 5000, 45000.25, false },
        { "another content", { QStringLiteral("f0112233445566778899aabbccddeeff"), 77, 300 }, 5000, 45000.25, true },
        { "the hash in capitals", { QStringLiteral("00112233445566778899AABBCCDDEEFF"), 77, 300 }, 5000, 45000.25,
            true },
        { "no music now", { first.contentHash, std::nullopt, 0 }, 5000, 45000.25, true },
        { "another size", first, 5001, 45000.25, true },
        { "another date", first, 5000, 45000.5, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue::storeFingerprint(*m_db, m_key, first, nullptr);
        // Sets the row's size and date to the plain baseline of the cases, in place of the 5000
        // plus key that tabData holds.
        m_db->execute(QStringLiteral("UPDATE tabFingerprint SET FileSize = 5000, LastDate = 45000.25"));
        const catalogue::StoredRecord record = asStored(c.fileSize, c.lastDate);
        bool written = false;
        // A fingerprint is one row in one table, so a change costs exactly one write.
        EXPECT_EQ(writesOf([&] { written = catalogue::storeChangedFingerprint(*m_db, m_key, c.fingerprint, record); }),
            c.written ? 1 : 0);
        EXPECT_EQ(written, c.written);
        const QStringList left = rowsOf(QStringLiteral("tabFingerprint"));
        catalogue::storeFingerprint(*m_db, m_key, c.fingerprint, &record);
        EXPECT_EQ(left, rowsOf(QStringLiteral("tabFingerprint")));
    }
    // No row yet.
    m_db->execute(QStringLiteral("DELETE FROM tabFingerprint"));
    // With the row deleted there is nothing to compare with, so even the baseline values must be
    // written.
    EXPECT_TRUE(catalogue::storeChangedFingerprint(*m_db, m_key, first, asStored(5000, 45000.25)));
    EXPECT_EQ(rowsOf(QStringLiteral("tabFingerprint")).size(), 1);
}

TEST_F(ChangedRowsTest, ChangedSignatureIsWrittenOnlyWhenItsBytesDiffer)
{
    SDX_SKIP_ON_SERVER("counts the rows SQLite writes");
    const QByteArray first("\x01\x02\x03", 3);
    struct Case
    {
        const char* name;
        QByteArray signature;
        const char* meanwhile; // SQL, %1 the record's key
        bool written;
    };
    // An empty signature in place of a stored one is a change too. With the signature unchanged, a
    // new file size in tabData is still enough for a write.
    const Case cases[] = {
        { "the same", first, nullptr, false },
        { "another", QByteArray("\x01\x02\x04", 3), nullptr, true },
        { "none now", QByteArray(), nullptr, true },
        { "the record changed since", first, "UPDATE tabData SET FileSize = 1 WHERE RecordKey = %1", true },
        { "no row yet", first, "DELETE FROM tabSimilarity WHERE RecordKey = %1", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the FileSize of 1 that a case may have left, before the baseline is stored from
        // the record.
        m_db->execute(QStringLiteral("UPDATE tabData SET FileSize = 5000 + RecordKey"));
        catalogue::storeSimilarity(*m_db, m_key, first);
        if (c.meanwhile)
            m_db->execute(QString::fromLatin1(c.meanwhile).arg(m_key));
        bool written = false;
        EXPECT_EQ(writesOf([&] { written = catalogue::storeChangedSimilarity(*m_db, m_key, c.signature); }),
            c.written ? 1 : 0);
        EXPECT_EQ(written, c.written);
        const QStringList left = rowsOf(QStringLiteral("tabSimilarity"));
        catalogue::storeSimilarity(*m_db, m_key, c.signature);
        EXPECT_EQ(left, rowsOf(QStringLiteral("tabSimilarity")));
    }
    // A record that is gone gets no row.
    EXPECT_FALSE(catalogue::storeChangedSimilarity(*m_db, m_key + 100, first));
    QSqlQuery query(m_db->connection());
    // The one row belongs to m_key, left by the last case; the call for the absent key added none.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM tabSimilarity")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 1);
}

// A stored value holds a value only with the same storage class and the same bytes.
TEST_F(ChangedRowsTest, AColumnHoldsAValueOnlyAsStoredBytes)
{
    SDX_SKIP_ON_SERVER("reads through the SQLite handle");
    using Kind = catalogue::StoredRecord::Value::Kind;
    // Fills every member, so that a case can state its kind and the matching value, with zero or
    // empty text for the others.
    const auto value = [](Kind kind, qint64 integer, double real, const char* text) {
        catalogue::StoredRecord::Value v;
        v.kind = kind;
        v.integer = integer;
        v.real = real;
        v.text = text;
        return v;
    };
    struct Case
    {
        const char* stored; // an SQL expression
        catalogue::StoredRecord::Value value;
        bool holds;
    };
    // Several pairs are equal to SQL and still must not match: 1 and 1.0 differ in storage class,
    // 0.0 and -0.0 in the sign bit. Text is compared with its case and trailing blanks, and not
    // with a blob of the same bytes. NULL and empty text are told apart in both directions.
    const Case cases[] = {
        { "1", value(Kind::Integer, 1, 0, ""), true },
        { "2", value(Kind::Integer, 1, 0, ""), false },
        { "1.0", value(Kind::Integer, 1, 0, ""), false },
        { "1", value(Kind::Real, 0, 1.0, ""), false },
        { "0.5", value(Kind::Real, 0, 0.5, ""), true },
        { "-0.0", value(Kind::Real, 0, 0.0, ""), false },
        { "'1'", value(Kind::Integer, 1, 0, ""), false },
        { "'abc'", value(Kind::Text, 0, 0, "abc"), true },
        { "'abC'", value(Kind::Text, 0, 0, "abc"), false },
        { "'abc '", value(Kind::Text, 0, 0, "abc"), false },
        { "X'616263'", value(Kind::Text, 0, 0, "abc"), false },
        { "''", value(Kind::Text, 0, 0, ""), true },
        { "NULL", value(Kind::Text, 0, 0, ""), false },
        { "''", value(Kind::Null, 0, 0, ""), false },
        { "NULL", value(Kind::Null, 0, 0, ""), true },
        { "0", value(Kind::Null, 0, 0, ""), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Selects the expression twice: column 0 is checked against the value, then against column
        // 1. That second check must hold in each case, NULL included, where SQL's own = would give
        // NULL.
        const catalogue::KeptStatement kept(QStringLiteral("SELECT %1, %1").arg(QLatin1String(c.stored)));
        catalogue::KeptRows rows(m_db->preparedStatement(kept));
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(catalogue::columnHolds(rows.handle(), 0, c.value), c.holds);
        EXPECT_TRUE(catalogue::columnsHoldSame(rows.handle(), 0, 1));
    }
    // Five pairs side by side, each of two values that must count as different: integer and real,
    // text and blob, NULL and empty text, the two zeros, and two letter cases.
    const catalogue::KeptStatement pairs(
        QStringLiteral("SELECT 1, 1.0, 'a', CAST('a' AS BLOB), NULL, '', 0.0, -0.0, 'a', 'A'"));
    catalogue::KeptRows rows(m_db->preparedStatement(pairs));
    ASSERT_TRUE(rows.step());
    // Pair n is in columns 2n and 2n + 1; pair 3, for example, compares columns 6 and 7, the two
    // zeros.
    for (int pair = 0; pair < 5; ++pair)
        EXPECT_FALSE(catalogue::columnsHoldSame(rows.handle(), pair * 2, pair * 2 + 1)) << pair;
}

} // namespace
} // namespace sdx::test
