#include "maintenance/DuplicateFinder.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace sdx;
using namespace sdx::maintenance;
using sdx::test::Bytes;
using sdx::test::TrackBuilder;

namespace {

// A little tune: format 1 with a conductor track and running status, or format 0
// with everything in one track and no running status; the key of one note can be
// changed.
Bytes tune(std::uint16_t format, std::uint8_t secondKey = 64, std::uint16_t division = 480)
{
    // The division is the number of ticks in a quarter note, so each note lasts one quarter at any
    // division: 480 ticks at 480 and 96 ticks at 96.
    const std::uint32_t q = division;
    TrackBuilder conductor;
    conductor.tempo(0, format == 0 ? 500000 : 600000).copyright(0, format == 0 ? "one" : "another");
    TrackBuilder notes;
    // The raw events carry only their two data bytes and rely on the note-on status of the first
    // event. A velocity of 0 ends a note, so { 60, 0 } releases key 60 after a quarter.
    notes.noteOn(0, 60).raw(q, { 60, 0 }).raw(0, { secondKey, 80 }).raw(q, { secondKey, 0 });
    if (format == 0) {
        TrackBuilder all;
        all.tempo(0, 500000).noteOn(0, 60).noteOn(q, 60, 0).noteOn(0, secondKey, 80).noteOn(q, secondKey, 0).end();
        return test::smf(0, division, { all });
    }
    return test::smf(1, division, { conductor.end(), notes.end() });
}

class DuplicateFinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        m_db = m_catalogue.open();
        m_rs = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        // The labels belong to the subfolders "disk" and "other", so the first part of a test's
        // file name decides the volume the file is on.
        m_labels.addVolume(m_catalogue.folder() + QStringLiteral("/disk"), QStringLiteral("MIDIDISK"));
        m_labels.addVolume(m_catalogue.folder() + QStringLiteral("/other"), QStringLiteral("OTHER"));
    }
    void TearDown() override { resetGlobals(); }

    QString write(const QString& name, const Bytes& bytes) const
    {
        const QString path = m_catalogue.folder() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Writes the file and catalogues it as a scan of its disk does.
    QString add(const QString& name, const Bytes& bytes)
    {
        const QString path = write(name, bytes);
        gsDiskVolume = name.startsWith(QStringLiteral("other/")) ? QStringLiteral("OTHER") : QStringLiteral("MIDIDISK");
        EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added);
        return path;
    }
    QStringList names(const DuplicateGroup& group) const
    {
        QStringList out;
        for (const DuplicateMember& m : group)
            out << m.longName.mid(m_catalogue.folder().size() + 1);
        return out;
    }
    QList<QStringList> groups(DuplicateKind kind) const
    {
        QList<QStringList> out;
        for (const DuplicateGroup& g : findDuplicateGroups(*m_db, kind))
            out << names(g);
        return out;
    }
    qint64 count(const QString& sql) const
    {
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(sql));
        return query.next() ? query.value(0).toLongLong() : -1;
    }
    QMap<QString, int> titles() const
    {
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\", \"DuplicateTitle\" FROM \"tabData\"")));
        QMap<QString, int> out;
        while (query.next())
            out[query.value(0).toString().mid(m_catalogue.folder().size() + 1)] = query.value(1).toInt();
        return out;
    }
    static void setModified(const QString& path, const QDateTime& time)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    void addHashCases();
    void forgetFingerprints() const { m_db->execute(QStringLiteral("DELETE FROM \"tabFingerprint\"")); }

    test::TempCatalogue m_catalogue;
    test::ScriptedToolkit m_toolkit;
    test::FakeVolumeLabels m_labels;
    // Members are destroyed from the last to the first: the recordset goes before the database it
    // was opened on, and both go before the temporary catalogue.
    std::shared_ptr<catalogue::Database> m_db;
    std::unique_ptr<catalogue::Recordset> m_rs;
};

TEST_F(DuplicateFinderTest, TwinsByBytesAndByMusic)
{
    add(QStringLiteral("disk/b/copy.mid"), tune(1));
    add(QStringLiteral("disk/a/song.mid"), tune(1));
    add(QStringLiteral("other/SONG.MID"), tune(1)); // another name on another volume
    add(QStringLiteral("disk/format0.mid"), tune(0, 64, 96));
    add(QStringLiteral("disk/changed.mid"), tune(1, 65));
    add(QStringLiteral("disk/text.mid"), test::text("no MIDI file"));
    add(QStringLiteral("disk/text2.mid"), test::text("no MIDI file either"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 7) << "every added file is printed";

    EXPECT_EQ(groups(DuplicateKind::SameBytes),
        (QList<QStringList> { { "disk/a/song.mid", "disk/b/copy.mid", "other/SONG.MID" } }));
    // Files without notes are never the same music, however alike.
    EXPECT_EQ(groups(DuplicateKind::SameMusic),
        (QList<QStringList> { { "disk/a/song.mid", "disk/b/copy.mid", "disk/format0.mid", "other/SONG.MID" } }));

    numberDuplicateTitles(*m_db, findDuplicateGroups(*m_db, DuplicateKind::SameMusic));
    EXPECT_EQ(titles().value("disk/format0.mid"), 1);
    EXPECT_EQ(titles().value("disk/changed.mid"), 0);
    // Another run renumbers: the music twin without the same bytes is 0 again.
    add(QStringLiteral("disk/c.mid"), tune(1, 65));
    numberDuplicateTitles(*m_db, findDuplicateGroups(*m_db, DuplicateKind::SameBytes));
    const QMap<QString, int> after = titles();
    EXPECT_EQ(after.value("disk/format0.mid"), 0);
    EXPECT_EQ(after.value("disk/a/song.mid"), 1);
    EXPECT_EQ(after.value("other/SONG.MID"), 1);
    EXPECT_EQ(after.value("disk/c.mid"), 2);
    EXPECT_EQ(after.value("disk/changed.mid"), 2);
    EXPECT_EQ(after.value("disk/text.mid"), 0);
}

TEST_F(DuplicateFinderTest, CatalogueFromBeforeGetsItsFingerprintsFromTheFilesThatArePresent)
{
    add(QStringLiteral("disk/a.mid"), tune(1));
    add(QStringLiteral("disk/b.mid"), tune(1));
    const QString gone = add(QStringLiteral("disk/gone.mid"), tune(1));
    const QString unmounted = add(QStringLiteral("other/c.mid"), tune(1));
    QFile::remove(gone);
    // A catalogue of an older program: no fingerprint table at all. A server catalogue
    // has the table from its making: there the rows are all that can be missing.
    m_rs.reset();
    m_db->execute(test::serverCatalogueRun() ? QStringLiteral("DELETE FROM \"tabFingerprint\"")
                                             : QStringLiteral("DROP TABLE \"tabFingerprint\""));
    m_db.reset();
    m_db = m_catalogue.open();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 0) << "added on opening";
    EXPECT_TRUE(groups(DuplicateKind::SameBytes).isEmpty());

    // The other disk is not mounted: its path is now on an unlabelled volume.
    QFile::rename(unmounted, m_catalogue.folder() + QStringLiteral("/c.mid"));
    QDir().mkpath(m_catalogue.folder() + QStringLiteral("/other"));
    m_labels.addVolume(m_catalogue.folder() + QStringLiteral("/other"), QStringLiteral("SOMEDISK"));
    QFile::rename(m_catalogue.folder() + QStringLiteral("/c.mid"), unmounted); // same path, another disk

    const std::vector<UnprintedRecord> unprinted = recordsWithoutFingerprints(*m_db);
    ASSERT_EQ(unprinted.size(), 4u);
    FingerprintReader reader(*m_db);
    int read = 0;
    for (const UnprintedRecord& r : unprinted)
        read += reader.read(r) ? 1 : 0;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(recordsWithoutFingerprints(*m_db).size(), 2u) << "the absent and the foreign file are left out";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\"")), 4) << "every record kept";
    EXPECT_EQ(groups(DuplicateKind::SameBytes), (QList<QStringList> { { "disk/a.mid", "disk/b.mid" } }));
}

TEST_F(DuplicateFinderTest, CatalogueOpenedWithoutTheTableGetsItWhenTheSearchAsks)
{
    SDX_SKIP_ON_SERVER("a server catalogue has the table from its making; only a file opened while another program "
                       "held it locked can lack it");
    add(QStringLiteral("disk/a.mid"), tune(1));
    add(QStringLiteral("disk/b.mid"), tune(1));
    // As when another program held the catalogue locked while it was opened: the
    // connection is open and the table is not there.
    m_db->execute(QStringLiteral("DROP TABLE \"tabFingerprint\""));
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'tabFingerprint'")), 0);

    const std::vector<UnprintedRecord> unprinted = recordsWithoutFingerprints(*m_db);
    ASSERT_EQ(unprinted.size(), 2u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'tabFingerprint'")), 1);
    FingerprintReader reader(*m_db);
    for (const UnprintedRecord& r : unprinted)
        EXPECT_TRUE(reader.read(r));
    EXPECT_EQ(groups(DuplicateKind::SameBytes), (QList<QStringList> { { "disk/a.mid", "disk/b.mid" } }));
    // Deleting a record takes its row again (the table came with its trigger).
    m_db->execute(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" LIKE '%/a.mid'"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 1);
}

// Fingerprints belong to the size and time of the file they were read from: a file
// that has another since is read again before it can be anyone's twin, and a record
// whose FileSize or LastDate say otherwise still has its file's fingerprints.
TEST_F(DuplicateFinderTest, FingerprintsBelongToTheFileAsItIsNow)
{
    const Bytes song = tune(1);
    Bytes grown = song;
    grown.insert(grown.end(), { 'j', 'u', 'n', 'k' }); // other bytes, the same music
    add(QStringLiteral("disk/a.mid"), song);
    enum class Change { GrownSameTime, Touched, RecordSizeEdited, RecordDateEdited, GrownAndRecordEdited };
    struct Case
    {
        const char* name;
        Change change;
        bool unprinted; // offered to be read again
        bool twinBefore; // a byte twin of a.mid before it is read again
        bool twinAfter;
    };
    const Case cases[] = {
        { "disk/grown.mid", Change::GrownSameTime, true, false, false },
        { "disk/touched.mid", Change::Touched, true, false, true },
        { "disk/size.mid", Change::RecordSizeEdited, false, true, true },
        { "disk/date.mid", Change::RecordDateEdited, false, true, true },
        { "disk/both.mid", Change::GrownAndRecordEdited, true, false, false },
    };
    for (const Case& c : cases) {
        const QString path = add(QString::fromLatin1(c.name), song);
        const QDateTime read = QFileInfo(path).lastModified();
        const QString record = QStringLiteral("WHERE \"LongName\" = '%1'").arg(path);
        switch (c.change) {
        case Change::GrownSameTime:
        case Change::GrownAndRecordEdited:
            write(QString::fromLatin1(c.name), grown);
            setModified(path, read);
            if (c.change == Change::GrownAndRecordEdited)
                m_db->execute(QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = %1 ").arg(grown.size()) + record);
            break;
        case Change::Touched:
            setModified(path, read.addSecs(3600));
            break;
        case Change::RecordSizeEdited:
            m_db->execute(QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = 1 ") + record);
            break;
        case Change::RecordDateEdited:
            m_db->execute(QStringLiteral("UPDATE \"tabData\" SET \"LastDate\" = \"LastDate\" - 400 ") + record);
            break;
        }
    }
    const auto twins = [&cases](bool after) {
        QStringList expected { QStringLiteral("disk/a.mid") };
        for (const Case& c : cases) {
            if (after ? c.twinAfter : c.twinBefore)
                expected << QString::fromLatin1(c.name);
        }
        std::sort(expected.begin(), expected.end());
        return QList<QStringList> { expected };
    };
    // Each member with the size of the file its fingerprints were taken from.
    const auto expectTrueSizes = [this] {
        for (const DuplicateGroup& group : findDuplicateGroups(*m_db, DuplicateKind::SameBytes)) {
            for (const DuplicateMember& m : group)
                EXPECT_EQ(m.fileSize, QFileInfo(m.longName).size()) << m.longName.toStdString();
        }
    };

    QStringList unprinted;
    const std::vector<UnprintedRecord> stale = recordsWithoutFingerprints(*m_db);
    for (const UnprintedRecord& r : stale) {
        unprinted << r.longName.mid(m_catalogue.folder().size() + 1);
        EXPECT_TRUE(r.changed) << r.longName.toStdString();
    }
    QStringList expected;
    for (const Case& c : cases) {
        if (c.unprinted)
            expected << QString::fromLatin1(c.name);
    }
    EXPECT_EQ(unprinted, expected);
    EXPECT_EQ(groups(DuplicateKind::SameBytes), twins(false)) << "no stale twin";
    expectTrueSizes();

    FingerprintReader reader(*m_db);
    for (const UnprintedRecord& r : stale)
        EXPECT_TRUE(reader.read(r)) << "present and read, though its record says otherwise";
    EXPECT_TRUE(recordsWithoutFingerprints(*m_db).empty()) << "read once, fresh after";
    // The two grown files are each other's twins now.
    const QList<QStringList> grownTwins { { QStringLiteral("disk/both.mid"), QStringLiteral("disk/grown.mid") } };
    EXPECT_EQ(groups(DuplicateKind::SameBytes), twins(true) + grownTwins);
    expectTrueSizes();
    EXPECT_EQ(groups(DuplicateKind::SameMusic).value(0).size(), std::size(cases) + 1) << "the junk is no music";
    // Only the fingerprint table was written: the records keep what they said.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"FileSize\" = 1")), 1);
}

// Without the file to look at, the record's FileSize and LastDate are all that is known.
TEST_F(DuplicateFinderTest, ChangedRecordOfAnAbsentFileIsLeftOutAndDeletedRecordTakesItsRow)
{
    add(QStringLiteral("disk/a.mid"), tune(1));
    add(QStringLiteral("disk/b.mid"), tune(1));
    const QString gone = add(QStringLiteral("disk/gone.mid"), tune(1));
    QFile::remove(gone);
    EXPECT_TRUE(recordsWithoutFingerprints(*m_db).empty());
    EXPECT_EQ(groups(DuplicateKind::SameBytes).value(0).size(), 3);
    m_db->execute(QStringLiteral("UPDATE \"tabData\" SET \"FileSize\" = 1 WHERE \"LongName\" LIKE '%gone.mid'"));
    const std::vector<UnprintedRecord> unprinted = recordsWithoutFingerprints(*m_db);
    ASSERT_EQ(unprinted.size(), 1u);
    EXPECT_FALSE(unprinted.front().changed);
    EXPECT_FALSE(FingerprintReader(*m_db).read(unprinted.front()));
    EXPECT_EQ(groups(DuplicateKind::SameBytes), (QList<QStringList> { { "disk/a.mid", "disk/b.mid" } }));

    m_db->execute(QStringLiteral("DELETE FROM \"tabData\" WHERE \"LongName\" LIKE '%b.mid'"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 2);
}

// Records of every kind the byte and music groups tell apart: a stale row, the same
// hash with another size, no music at all.
void DuplicateFinderTest::addHashCases()
{
    add(QStringLiteral("disk/b.mid"), tune(1));
    add(QStringLiteral("disk/a.mid"), tune(1));
    add(QStringLiteral("disk/format0.mid"), tune(0, 64, 96));
    add(QStringLiteral("disk/changed.mid"), tune(1, 65));
    add(QStringLiteral("disk/c.mid"), tune(1, 65));
    add(QStringLiteral("disk/stale.mid"), tune(1, 65));
    add(QStringLiteral("disk/text.mid"), test::text("no MIDI file"));
    // A stale row does not count; the same hash with another size is not the same bytes.
    m_db->execute(QStringLiteral(
        "UPDATE \"tabFingerprint\" SET \"FileSize\" = 1 WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM "
        "\"tabData\" WHERE \"LongName\" LIKE '%stale.mid')"));
    m_db->execute(QStringLiteral(
        "UPDATE \"tabFingerprint\" SET \"ContentHash\" = (SELECT f.\"ContentHash\" FROM \"tabFingerprint\" f "
        "JOIN \"tabData\" d ON d.\"RecordKey\" = f.\"RecordKey\" WHERE d.\"LongName\" LIKE '%a.mid') "
        "WHERE \"RecordKey\" = (SELECT \"RecordKey\" FROM \"tabData\" WHERE \"LongName\" LIKE '%text.mid')"));
}

// The groups of addHashCases().
QList<QStringList> hashCasesSameBytes()
{
    return { { "disk/a.mid", "disk/b.mid" }, { "disk/c.mid", "disk/changed.mid" } };
}
QList<QStringList> hashCasesSameMusic()
{
    return { { "disk/a.mid", "disk/b.mid", "disk/format0.mid" }, { "disk/c.mid", "disk/changed.mid" } };
}

TEST_F(DuplicateFinderTest, StaleRowsAndTheSameHashOfAnotherSizeAreNoTwins)
{
    addHashCases();
    EXPECT_EQ(groups(DuplicateKind::SameBytes), hashCasesSameBytes());
    EXPECT_EQ(groups(DuplicateKind::SameMusic), hashCasesSameMusic());
}

TEST_F(DuplicateFinderTest, CatalogueWithTheOldHashIndexesLosesThemAndFindsTheSameGroups)
{
    SDX_SKIP_ON_SERVER("only catalogue files of an earlier version have the hash indexes");
    addHashCases();
    ASSERT_EQ(groups(DuplicateKind::SameBytes), hashCasesSameBytes());
    ASSERT_EQ(groups(DuplicateKind::SameMusic), hashCasesSameMusic());
    const QString indexes = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                           "('idxFingerprintContent', 'idxFingerprintMusic')");
    EXPECT_EQ(count(indexes), 0) << "a new catalogue has none";

    // The hash indexes a catalogue of an earlier version has.
    m_rs.reset();
    m_db->execute(QStringLiteral("CREATE INDEX idxFingerprintContent ON \"tabFingerprint\" (\"ContentHash\")"));
    m_db->execute(QStringLiteral("CREATE INDEX idxFingerprintMusic ON \"tabFingerprint\" (\"MusicHash\")"));
    ASSERT_EQ(count(indexes), 2);
    m_db.reset();
    m_db = m_catalogue.open();
    EXPECT_EQ(count(indexes), 0) << "dropped on opening";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"tabFingerprint\"")), 7) << "every row kept";
    EXPECT_EQ(groups(DuplicateKind::SameBytes), hashCasesSameBytes());
    EXPECT_EQ(groups(DuplicateKind::SameMusic), hashCasesSameMusic());
}

} // namespace
