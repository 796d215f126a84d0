/*
 * Stores music details for catalogue records, reads them back, and checks which rows stay when a
 * record changes, goes away or never existed. The database tests add titles through the fixture,
 * find each key by title, and go through storeMusic and storedMusic. Direct queries on
 * tabMusicProgram show the rows that the read-back value does not. The packing test needs no
 * catalogue and works on the encoded bytes alone.
 */
#include "catalogue/MusicTable.h"
#include "CatalogueFixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace sdx::test {
namespace {

using catalogue::storedMusic;
using catalogue::storeMusic;

// The program rows expected from this sample are 0 and 19: program 19 is used on channels 1 and 16
// but gets one row, and program 16 on channel 10 gets none.
music::MusicDetails sampleDetails()
{
    music::MusicDetails details;
    details.notes = 1234;
    details.drums = true;
    // 127 is the highest MIDI key, so a key set cut short at its upper end would not compare
    // equal.
    details.drumKeys.set(35).set(38).set(42).set(127);
    details.polyphony = 7;
    details.standard = music::Standard::GS;
    details.lyrics = 12;
    details.markers = 3;
    details.tempoChanges = 2;
    details.timeSignatureChanges = 1;
    // The accented letter takes two bytes in UTF-8, hence length 5. The empty last name must
    // survive as an entry: if it were dropped, two names would come back instead of three.
    details.trackNames = { "Piano", std::string("Caf\xc3\xa9", 5), "" };
    details.instrumentNames = { "Grand" };
    // The notes of the channels add up to the total above: 1000 + 200 + 34 = 1234.
    details.channels = {
        { 1, { { 0, 0, 0 }, { 19, 121, 2 } }, 1000, 21, 108 },
        { 10, { { 16, 0, 0 } }, 200, 35, 81 }, // a drum kit: not an instrument
        { 16, { { 19, 0, 0 } }, 34, 60, 60 },
    };
    return details;
}

// Sorted, so the order of storing does not matter, and without DISTINCT, so a program stored twice
// would show up twice.
std::vector<int> programRows(const catalogue::Database& db, qint64 key)
{
    QSqlQuery query(db.connection());
    query.prepare(QStringLiteral("SELECT Program FROM tabMusicProgram WHERE RecordKey = ? ORDER BY Program"));
    query.addBindValue(key);
    EXPECT_TRUE(query.exec());
    std::vector<int> programs;
    while (query.next())
        programs.push_back(query.value(0).toInt());
    return programs;
}

// A title that is not found fails the expectation but does not stop the test: the key returned is
// then 0.
qint64 keyOf(const catalogue::Database& db, const QString& title)
{
    QSqlQuery query(db.connection());
    query.prepare(QStringLiteral("SELECT RecordKey FROM tabData WHERE Title = ?"));
    query.addBindValue(title);
    EXPECT_TRUE(query.exec() && query.next());
    return query.value(0).toLongLong();
}

class MusicTableTest : public CatalogueFixture
{
};

TEST_F(MusicTableTest, StoredDetailsReadBackWhole)
{
    addTitles({ QStringLiteral("a") });
    const qint64 key = keyOf(*m_db, QStringLiteral("a"));
    const music::MusicDetails details = sampleDetails();
    storeMusic(*m_db, key, details, QByteArray("roll"));

    const auto stored = storedMusic(*m_db, key);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->fresh);
    EXPECT_EQ(stored->thumbnail, QByteArray("roll"));
    const music::MusicDetails& back = stored->details;
    EXPECT_EQ(back.notes, details.notes);
    EXPECT_TRUE(back.drums);
    EXPECT_EQ(back.drumKeys, details.drumKeys);
    EXPECT_EQ(back.polyphony, 7u);
    EXPECT_EQ(back.standard, music::Standard::GS);
    EXPECT_EQ(back.lyrics, 12u);
    EXPECT_EQ(back.markers, 3u);
    EXPECT_EQ(back.tempoChanges, 2u);
    EXPECT_EQ(back.timeSignatureChanges, 1u);
    EXPECT_EQ(back.trackNames, details.trackNames);
    EXPECT_EQ(back.instrumentNames, details.instrumentNames);
    // The loop indexes three channels, so a wrong size has to end the test here.
    ASSERT_EQ(back.channels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.channels[i].channel, details.channels[i].channel);
        EXPECT_EQ(back.channels[i].programs, details.channels[i].programs);
        EXPECT_EQ(back.channels[i].notes, details.channels[i].notes);
        EXPECT_EQ(back.channels[i].lowest, details.channels[i].lowest);
        EXPECT_EQ(back.channels[i].highest, details.channels[i].highest);
    }
    // Each instrument once, the drum channel's kit left out.
    EXPECT_EQ(programRows(*m_db, key), (std::vector<int> { 0, 19 }));
}

TEST_F(MusicTableTest, StoringAgainReplacesTheProgramsAndAChangedRecordIsNotFresh)
{
    addTitles({ QStringLiteral("a") });
    const qint64 key = keyOf(*m_db, QStringLiteral("a"));
    storeMusic(*m_db, key, sampleDetails());
    music::MusicDetails other;
    other.channels = { { 2, { { 40, 0, 0 } }, 5, 60, 64 } };
    // Had the first programs stayed, the query would give 0, 19 and 40.
    storeMusic(*m_db, key, other);
    EXPECT_EQ(programRows(*m_db, key), (std::vector<int> { 40 }));

    // Changes the record without touching its music row: the details can still be read, but no
    // longer count as fresh.
    m_db->execute(QStringLiteral("UPDATE tabData SET FileSize = 99 WHERE RecordKey = %1").arg(key));
    const auto stored = storedMusic(*m_db, key);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->fresh);
}

TEST_F(MusicTableTest, RowsGoWithTheirRecordAndAMissingRecordStoresNothing)
{
    addTitles({ QStringLiteral("a"), QStringLiteral("b") });
    const qint64 a = keyOf(*m_db, QStringLiteral("a"));
    const qint64 b = keyOf(*m_db, QStringLiteral("b"));
    storeMusic(*m_db, a, sampleDetails());
    storeMusic(*m_db, b, sampleDetails());
    // Deleted by plain SQL, so the music and program rows must go without any call to the music
    // functions.
    m_db->execute(QStringLiteral("DELETE FROM tabData WHERE RecordKey = %1").arg(a));
    EXPECT_FALSE(storedMusic(*m_db, a));
    EXPECT_TRUE(programRows(*m_db, a).empty());
    EXPECT_FALSE(programRows(*m_db, b).empty());

    // Neither way of storing may leave rows under a key that has no record.
    storeMusic(*m_db, b + 100, sampleDetails());
    catalogue::storeFileMusic(*m_db, b + 101, sampleDetails(), {}, 10, 40000.0);
    EXPECT_FALSE(storedMusic(*m_db, b + 100));
    EXPECT_FALSE(storedMusic(*m_db, b + 101));
    EXPECT_TRUE(programRows(*m_db, b + 100).empty());
    EXPECT_TRUE(programRows(*m_db, b + 101).empty());
}

TEST_F(MusicTableTest, AnOversizedThumbnailIsNotKept)
{
    addTitles({ QStringLiteral("a") });
    const qint64 key = keyOf(*m_db, QStringLiteral("a"));
    // One byte over the limit drops the thumbnail alone; the row itself is still stored.
    storeMusic(*m_db, key, {}, QByteArray(catalogue::kMaxThumbnailBytes + 1, 'x'));
    const auto stored = storedMusic(*m_db, key);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->thumbnail.isEmpty());
}

TEST(MusicDetailsPacking, DamagedOrForeignBytesReadAsNothing)
{
    const QByteArray packed = catalogue::encodeMusicDetails(sampleDetails());
    // Tries every shorter length, from no bytes to one byte missing. The 5 shows that a failed
    // decode leaves the caller's details untouched.
    for (qsizetype cut = 0; cut < packed.size(); ++cut) {
        music::MusicDetails into;
        into.notes = 5;
        EXPECT_FALSE(catalogue::decodeMusicDetails(packed.left(cut), into)) << cut;
        EXPECT_EQ(into.notes, 5u);
        EXPECT_TRUE(into.channels.empty());
    }
    music::MusicDetails into;
    // Extra bytes at the end are refused too, and so is another first byte. The untouched bytes
    // decode last, which shows that the refusals came from the changes.
    EXPECT_FALSE(catalogue::decodeMusicDetails(packed + 'x', into));
    QByteArray otherVersion = packed;
    otherVersion[0] = 9;
    EXPECT_FALSE(catalogue::decodeMusicDetails(otherVersion, into));
    EXPECT_TRUE(catalogue::decodeMusicDetails(packed, into));
}

} // namespace
} // namespace sdx::test
