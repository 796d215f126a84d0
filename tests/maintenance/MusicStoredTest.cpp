/*
 * Checks that the music details, program rows and signature kept for a record are those of its
 * file's bytes, whether the file was just added, rewritten by an update run or handed over as a
 * finished read. The tests write generated songs into the temporary catalogue folder, send them
 * through the catalogue code and then look up the tables by record key. Expected values are
 * computed from the same bytes in memory, so rows left over from older content show as
 * differences. One test deletes a record and expects its rows in the side tables to go too.
 */
#include "FoundSetFixture.h"

#include "catalogue/DateNumber.h"
#include "catalogue/MusicTable.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/UpdateRun.h"
#include "music/MusicDetails.h"
#include "similarity/Signature.h"

#include <QSqlError>
#include <QSqlQuery>

#include <span>

namespace sdx::maintenance {
namespace {

using test::Bytes;
using test::TrackBuilder;

// A melody on channel 1 in the given program, a drum on channel 10 and a lyric: enough
// notes of varied steps for a signature.
Bytes song(std::uint8_t program, std::uint8_t firstKey, int notes = 24)
{
    // The 15 steps and 7 lengths have no common factor, so a pairing of step and length comes back
    // only after 105 notes. The highest step is 12, so firstKey must stay at or below 115 to give
    // a valid MIDI key.
    static const int kSteps[] = { 0, 2, 4, 5, 7, 4, 2, 9, 7, 5, 4, 11, 12, 7, 3 };
    static const std::uint32_t kLengths[] = { 240, 240, 480, 120, 120, 480, 960 };
    TrackBuilder track;
    track.tempo(0, 500000).raw(0, { 0xC0, program }).meta(0, 0x05, test::text("la"));
    for (int i = 0; i < notes; ++i) {
        const auto key = static_cast<std::uint8_t>(firstKey + kSteps[i % 15]);
        track.noteOn(0, key).noteOn(kLengths[i % 7], key, 0);
    }
    // Channels count from 0 in the bytes, so 9 here is channel 10. The drum adds one note to the
    // total: 24 melody notes make a song of 25.
    track.noteOn(0, 36, 0x40, 9).noteOn(120, 36, 0, 9).end();
    return test::smf(0, 480, { track });
}

// A view, not a copy: the bytes must outlive the span.
std::span<const std::uint8_t> spanOf(const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

class MusicStoredTest : public test::FoundSetFixture
{
protected:
    // A path without a record fails the expectation and gives key 0. The path alone is looked up,
    // so a test should use each path for one record.
    qint64 keyOf(const QString& path) const
    {
        QSqlQuery query(m_db->connection());
        query.prepare(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" WHERE \"LongName\" = ?"));
        query.addBindValue(path);
        EXPECT_TRUE(query.exec() && query.next()) << path.toStdString();
        return query.value(0).toLongLong();
    }

    int rowsOf(const char* table, qint64 key) const
    {
        QSqlQuery query(m_db->connection());
        // A table name cannot be a bound value, so it goes into the text of the statement; the key
        // is bound.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"RecordKey\" = ?").arg(QLatin1String(table)));
        query.addBindValue(key);
        EXPECT_TRUE(query.exec() && query.next());
        return query.value(0).toInt();
    }

    QList<int> programRows(qint64 key) const
    {
        QSqlQuery query(m_db->connection());
        // Sorted, so that the result can be compared with a literal list whatever order the rows
        // were stored in.
        query.prepare(
            QStringLiteral("SELECT \"Program\" FROM \"tabMusicProgram\" WHERE \"RecordKey\" = ? ORDER BY \"Program\""));
        query.addBindValue(key);
        EXPECT_TRUE(query.exec());
        QList<int> programs;
        while (query.next())
            programs << query.value(0).toInt();
        return programs;
    }

    // The stored details and signature are fresh and those of the bytes.
    void expectStoredAsOf(qint64 key, const Bytes& bytes)
    {
        const music::MusicDetails expected = music::collectMusicDetails(spanOf(bytes));
        const std::optional<catalogue::StoredMusic> stored = catalogue::storedMusic(*m_db, key);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->fresh);
        EXPECT_EQ(stored->details.notes, expected.notes);
        EXPECT_EQ(stored->details.drums, expected.drums);
        EXPECT_EQ(stored->details.lyrics, expected.lyrics);
        EXPECT_EQ(stored->details.polyphony, expected.polyphony);
        // The sizes must agree before the loop, which indexes both lists by the expected count.
        ASSERT_EQ(stored->details.channels.size(), expected.channels.size());
        for (std::size_t c = 0; c < expected.channels.size(); ++c) {
            EXPECT_EQ(stored->details.channels[c].channel, expected.channels[c].channel);
            EXPECT_EQ(stored->details.channels[c].programs, expected.channels[c].programs);
            EXPECT_EQ(stored->details.channels[c].notes, expected.channels[c].notes);
        }
        // No value and an empty signature are different answers: a file with too few notes still
        // has a stored signature, which is empty and must equal the one computed from its bytes.
        const std::optional<similarity::Signature> signature = storedSignature(*m_db, key);
        ASSERT_TRUE(signature) << "no fresh signature";
        EXPECT_EQ(*signature, similarity::signatureOf(spanOf(bytes)));
    }
};

TEST_F(MusicStoredTest, AnAddedFileGetsTheDetailsAndSignatureOfItsBytes)
{
    setToolkit(&m_toolkit);
    for (int i = 0; i < 10; ++i)
        m_toolkit.answerBox(answer::Ok);
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::uint64_t notes;
        bool signature;
    };
    // Stored at once in its stored form; shown field by field (a zero tempo fails the
    // play time); no MIDI at all, which must not be read again either.
    TrackBuilder zeroTempo;
    // Program 19 and a single note, both on channel 6: enough for a program row, too little for a
    // signature.
    zeroTempo.tempo(0, 0).raw(0, { 0xC5, 19 }).noteOn(0, 50, 0x40, 5).noteOn(480, 50, 0, 5).end();
    const std::vector<Case> cases {
        { "SONG.MID", song(40, 60), 25, true },
        { "ZERO.MID", test::smf(0, 480, { zeroTempo }), 1, false },
        { "TEXT.MID", test::text("no MIDI at all"), 0, false },
    };
    auto tabData = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        ASSERT_EQ(OpenFileForMidiInfo(path, *tabData), AddOutcome::Added);
        const qint64 key = keyOf(path);
        expectStoredAsOf(key, c.bytes);
        // The literal counts guard against an error that the stored and the freshly computed
        // details would share.
        EXPECT_EQ(catalogue::storedMusic(*m_db, key)->details.notes, c.notes);
        // The signature has to be present in all three cases; only the song's may have content.
        EXPECT_EQ(!storedSignature(*m_db, key)->empty(), c.signature);
    }
    EXPECT_EQ(programRows(keyOf(pathOf(QStringLiteral("SONG.MID")))), QList<int>({ 40 })) << "channel 10 left out";
    EXPECT_EQ(programRows(keyOf(pathOf(QStringLiteral("ZERO.MID")))), QList<int>({ 19 }));
    // The global toolkit points at a member of this fixture, so it is taken back before the
    // fixture is destroyed.
    setToolkit(nullptr);
}

TEST_F(MusicStoredTest, TheUpdateRunGivesAChangedFileNewDetailsAndSignature)
{
    const QString path = write(QStringLiteral("midi/ONE.MID"), song(0, 60));
    {
        auto tabData = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        ASSERT_EQ(OpenFileForMidiInfo(path, *tabData), AddOutcome::Added);
    }
    const qint64 key = keyOf(path);
    const std::optional<similarity::Signature> before = storedSignature(*m_db, key);
    // Were the first signature empty, the comparison after the update would say little about
    // replacing a real one.
    ASSERT_TRUE(before && !before->empty());

    // With 40 notes instead of 24 the file also grows, so its size tells the two versions apart
    // even if both writes get the same time stamp.
    const Bytes changed = song(73, 50, 40);
    write(QStringLiteral("midi/ONE.MID"), changed);
    auto set = openFoundSet();
    UpdateRun update([&] { return set.get(); }, m_observer);
    update.UpdateMidi_Init();
    ASSERT_EQ(update.counts().rewritten, 1);

    expectStoredAsOf(key, changed);
    EXPECT_NE(*storedSignature(*m_db, key), *before);
    // The first version used program 0. A run that only added rows would leave 0 and 73 here.
    EXPECT_EQ(programRows(key), QList<int>({ 73 })) << "the old program's row is gone";
}

// The side tables must follow a delete that names only tabData and comes from another connection.
TEST_F(MusicStoredTest, ARecordsRowsGoWithIt)
{
    const QString kept = write(QStringLiteral("KEPT.MID"), song(1, 60));
    const QString gone = write(QStringLiteral("GONE.MID"), song(2, 62));
    auto tabData = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
    ASSERT_EQ(OpenFileForMidiInfo(kept, *tabData), AddOutcome::Added);
    ASSERT_EQ(OpenFileForMidiInfo(gone, *tabData), AddOutcome::Added);
    const qint64 keptKey = keyOf(kept);
    const qint64 goneKey = keyOf(gone);
    // One row in each table first, so that the zeros below mean removal and not rows that never
    // existed. The program table has one row because the song sets one program.
    for (const char* table : { "tabMusic", "tabMusicProgram", "tabSimilarity" })
        ASSERT_EQ(rowsOf(table, goneKey), 1) << table;

    deleteElsewhere(gone);
    for (const char* table : { "tabMusic", "tabMusicProgram", "tabSimilarity" }) {
        EXPECT_EQ(rowsOf(table, goneKey), 0) << table;
        // The neighbour's rows must survive, which a delete without regard to the key would not
        // allow.
        EXPECT_EQ(rowsOf(table, keptKey), 1) << table;
    }
}

TEST_F(MusicStoredTest, KeepingFingerprintsKeepsTheDetailsAndSignatureOfTheSameRead)
{
    const Bytes bytes = song(24, 55);
    const QString path = write(QStringLiteral("SONG.MID"), bytes);
    // This record is inserted directly, without reading the file, so the details and signature
    // checked below can only come from keepFingerprints. Its size of 1 and its date of 1997 do not
    // fit the file and are corrected next.
    addStaleRecord(path);
    const qint64 key = keyOf(path);
    // The record as the read made it: its size and date those of the file.
    const MidiFileRead file = readMidiFile(path);
    QSqlQuery update(m_db->connection());
    update.prepare(QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = ?, \"LastDate\" = ? WHERE \"RecordKey\" = ?"));
    update.addBindValue(file.size);
    // The date is bound in the catalogue's own number form, as the statement goes past the record
    // set.
    update.addBindValue(catalogue::toDateNumber(file.lastChanged));
    update.addBindValue(key);
    ASSERT_TRUE(update.exec()) << update.lastError().text().toStdString();

    // Gets the finished read, and from it stores the details and signature along with the
    // fingerprints.
    ASSERT_TRUE(keepFingerprints(*m_db, key, file));
    expectStoredAsOf(key, bytes);
}

} // namespace
} // namespace sdx::maintenance
