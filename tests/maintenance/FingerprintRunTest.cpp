#include "maintenance/FingerprintRun.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/WorkerThreads.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sdx::maintenance {
namespace {

using test::Bytes;
using test::TrackBuilder;

Bytes tune(std::uint8_t key)
{
    TrackBuilder notes;
    notes.tempo(0, 500000).noteOn(0, key).noteOn(480, key, 0).end();
    return test::smf(0, 480, { notes });
}

// What a run did: its result, the progress it showed, the labels it asked, the rows
// it left.
struct RunSeen
{
    FingerprintRunResult result;
    QStringList progress;
    QStringList labelQueries;
    QStringList rows;
};

class FingerprintRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        setToolkit(&m_toolkit);
        m_db = m_catalogue.open();
        m_rs = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        m_labels.addVolume(folder("disk"), QStringLiteral("MIDIDISK"));
        m_labels.addVolume(folder("other"), QStringLiteral("OTHER"));
    }
    void TearDown() override
    {
        m_rs.reset();
        m_db.reset();
        setToolkit(nullptr);
        resetGlobals();
    }

    QString folder(const char* name) const { return m_catalogue.folder() + QLatin1Char('/') + QLatin1String(name); }
    QString add(const QString& name, const Bytes& bytes)
    {
        const QString path = m_catalogue.folder() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        f.close();
        gsDiskVolume = name.startsWith(QStringLiteral("other/")) ? QStringLiteral("OTHER") : QStringLiteral("MIDIDISK");
        EXPECT_EQ(OpenFileForMidiInfo(path, *m_rs), AddOutcome::Added) << path.toStdString();
        return path;
    }

    // Files of every kind the run meets, enough of them for the workers to run ahead.
    void collection()
    {
        for (int i = 0; i < 90; ++i) {
            const QString name
                = QStringLiteral("%1/s%2.mid").arg(i % 9 == 4 ? "other" : "disk").arg(i, 2, 10, QChar('0'));
            const QString path = add(name, tune(static_cast<std::uint8_t>(40 + i % 30)));
            if (i % 11 == 5)
                QFile::remove(path); // gone
            else if (i % 13 == 7)
                QFile::resize(path, 3); // no MIDI any more: read all the same
        }
        m_records = 90;
        // The open catalogue under a MIDI name on the disk: refused, never opened (a
        // server catalogue has no file to meet).
        if (!test::serverCatalogueRun()) {
            const QString alias = folder("disk") + QStringLiteral("/zz catalogue.mid");
            ASSERT_EQ(
                ::link(QFile::encodeName(m_catalogue.path()).constData(), QFile::encodeName(alias).constData()), 0);
            QSqlQuery insert(m_db->connection());
            insert.prepare(
                QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\") VALUES (?, 'MIDIDISK')"));
            insert.addBindValue(alias);
            ASSERT_TRUE(insert.exec());
            m_catalogueAliases = 1;
            ++m_records;
        }
        // The other disk is not mounted: its folder now lies on another disk.
        m_labels.addVolume(folder("other"), QStringLiteral("SOMEDISK"));
    }

    RunSeen run(int workers, int cancelAt = -1)
    {
        m_db->execute(QStringLiteral("DELETE FROM \"tabFingerprint\""));
        const std::vector<UnprintedRecord> records = recordsWithoutFingerprints(*m_db);
        const qsizetype asked = m_labels.queries().size();
        RunSeen seen;
        seen.result = readMissingFingerprints(
            *m_db, records,
            [&](int done, int total, const QString& path) {
                seen.progress << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(path);
                return done != cancelAt;
            },
            workers);
        seen.labelQueries = m_labels.queries().mid(asked);
        QSqlQuery rows(m_db->connection());
        EXPECT_TRUE(rows.exec(QStringLiteral("SELECT * FROM \"tabFingerprint\" ORDER BY \"RecordKey\"")));
        while (rows.next()) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row << rows.value(c).toString();
            seen.rows << row.join(QLatin1Char('|'));
        }
        return seen;
    }

    void expectSame(const RunSeen& expected, const RunSeen& actual)
    {
        EXPECT_EQ(actual.result.read, expected.result.read);
        EXPECT_EQ(actual.result.leftOut, expected.result.leftOut);
        EXPECT_EQ(actual.result.cancelled, expected.result.cancelled);
        EXPECT_EQ(actual.progress, expected.progress);
        EXPECT_EQ(actual.labelQueries, expected.labelQueries);
        EXPECT_EQ(actual.rows, expected.rows);
    }

    test::TempCatalogue m_catalogue;
    test::ScriptedToolkit m_toolkit;
    test::FakeVolumeLabels m_labels;
    std::shared_ptr<catalogue::Database> m_db;
    std::unique_ptr<catalogue::Recordset> m_rs;
    // What collection() made: its records, and of them the catalogue under a MIDI name.
    int m_records = 0;
    int m_catalogueAliases = 0;
};

TEST_F(FingerprintRunTest, AnyNumberOfWorkersStoresShowsAndAsksAsOneFileAtATime)
{
    collection();
    const RunSeen one = run(1);
    // The run meets what it is meant to: gone files, another disk, the catalogue.
    EXPECT_EQ(one.result.read + one.result.leftOut, m_records);
    EXPECT_EQ(one.result.leftOut, 8 + 10 - 1 + m_catalogueAliases)
        << "gone, on the other disk (one of them gone), the catalogue";
    EXPECT_EQ(one.rows.size(), one.result.read);
    EXPECT_EQ(one.progress.size(), m_records);

    for (const int workers : { 2, 8, defaultWorkers() }) {
        SCOPED_TRACE(workers);
        expectSame(one, run(workers));
    }
}

TEST_F(FingerprintRunTest, CancelKeepsWhatWasStoredBeforeItAndForgetsWhatWasReadAhead)
{
    collection();
    for (const int cancelAt : { 0, 1, 37 }) {
        SCOPED_TRACE(cancelAt);
        const RunSeen one = run(1, cancelAt);
        EXPECT_TRUE(one.result.cancelled);
        EXPECT_EQ(one.progress.size(), cancelAt + 1);
        EXPECT_EQ(one.result.leftOut + one.result.read, m_records);
        for (const int workers : { 8, defaultWorkers() }) {
            SCOPED_TRACE(workers);
            expectSame(one, run(workers, cancelAt));
        }
    }
}

// Older records: the catalogue has fingerprints but neither details nor signatures.
TEST_F(FingerprintRunTest, OlderRecordsGetTheirDetailsAndSignaturesResumablyAndAbsentFilesAreCounted)
{
    collection();
    const auto forgetMusic = [&] {
        for (const char* table : { "tabMusic", "tabMusicProgram", "tabSimilarity" })
            m_db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    };
    // Each row of details: key|notes/channels/signature/whether its size is the record's.
    const auto musicRows = [&] {
        QSqlQuery query(m_db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral(
            "SELECT m.\"RecordKey\", m.\"Notes\", m.\"Channels\", s.\"Signature\", CASE WHEN m.\"FileSize\" = "
            "d.\"FileSize\" THEN 1 ELSE 0 END FROM \"tabMusic\" m JOIN \"tabData\" d ON d.\"RecordKey\" = "
            "m.\"RecordKey\" LEFT JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = m.\"RecordKey\" ORDER BY "
            "m.\"RecordKey\"")));
        QStringList rows;
        while (query.next()) {
            const QVariant signature = query.value(3);
            rows << QStringLiteral("%1|%2/%3/%4/%5")
                        .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            signature.isNull() ? QStringLiteral("NULL")
                                               : QString::fromLatin1(signature.toByteArray().toHex()),
                            query.value(4).toString());
        }
        return rows;
    };

    QStringList once;
    for (const int workers : { 1, 8 }) {
        SCOPED_TRACE(workers);
        forgetMusic();
        std::vector<RecordToRead> missing = recordsWithoutMusicDetails(*m_db);
        ASSERT_EQ(static_cast<int>(missing.size()), m_records);
        EXPECT_EQ(missing[0].missing, kSignaturePart | kMusicDetailsPart) << "its fingerprints are there";

        // Cancelled at the 38th file: what was stored stays, and the next run resumes.
        const FingerprintRunResult first = readMissingAnalysis(
            *m_db, missing, kMusicDetailsPart, [](int done, int, const QString&) { return done != 37; }, workers);
        EXPECT_TRUE(first.cancelled);
        EXPECT_EQ(first.read + first.leftOut, m_records);
        EXPECT_EQ(musicRows().size(), first.read);
        missing = recordsWithoutMusicDetails(*m_db);
        EXPECT_EQ(static_cast<int>(missing.size()), m_records - first.read);

        const FingerprintRunResult second = readMissingAnalysis(*m_db, missing, kMusicDetailsPart, {}, workers);
        EXPECT_FALSE(second.cancelled);
        // Gone or on the disk that is not mounted: 8 + 10 - 1; the catalogue itself and the
        // files changed since they were catalogued are present but left out.
        EXPECT_EQ(second.absent, 17);
        EXPECT_EQ(first.read + second.read, m_records - 17 - m_catalogueAliases - 6);
        EXPECT_EQ(static_cast<int>(recordsWithoutMusicDetails(*m_db).size()), second.leftOut);
        const QStringList rows = musicRows();
        EXPECT_EQ(rows.size(), 67);
        // A file of one note: its details, and a row without a signature.
        EXPECT_EQ(rows.value(0), QStringLiteral("1|1/1/NULL/1"));
        if (once.isEmpty())
            once = rows;
        EXPECT_EQ(rows, once) << "the same with workers";
    }
}

} // namespace
} // namespace sdx::maintenance
