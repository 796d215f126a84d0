#include "FoundSetFixture.h"

#include "maintenance/FileToRecord.h"
#include "maintenance/UpdateRun.h"
#include "maintenance/WorkerThreads.h"
#include "support/QueryRows.h"

#include <QSqlQuery>

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace sdx::maintenance {
namespace {

// Everything an update run leaves behind that the user can see.
struct UpdateResult
{
    QStringList rows; // every field of every record, in the order stored
    QStringList fingerprints; // every row of the fingerprint table, by record
    QStringList boxes; // text, buttons and icon, title
    QStringList log; // the entries without their dates
    QStringList steps; // what the run window showed
    RunCounts counts;
    int readAhead = 0;
};

class UpdateLookAheadTest : public test::FoundSetFixture
{
protected:
    // Files over six folders and one record for each, in an order that jumps between
    // the folders: files changed since they were catalogued, unchanged ones, missing
    // ones, broken and hostile ones. More records than the found set reads at once.
    void hostileCatalogue()
    {
        // A zero tempo and "MTh" at the end of the prefix: four failure messages.
        const test::Bytes broken
            = test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6142, { 'M', 'T', 'h' } } });
        QList<QStringList> folders;
        for (int f = 0; f < 6; ++f) {
            const QString folder = QStringLiteral("F%1/").arg(f);
            QStringList paths;
            for (int i = 0; i < 50; ++i)
                paths << write(folder + QStringLiteral("song%1.mid").arg(i), midiFile(100 + 50 * f + i));
            write(folder + QStringLiteral("song7.TXT"), test::text("la la la")); // lyrics
            paths << write(folder + QStringLiteral("broken.mid"), broken);
            paths << write(folder + QStringLiteral("text.MID"), test::text("just words, no MIDI at all"));
            paths << write(folder + QStringLiteral("empty.mid"), {});
            paths << pathOf(folder + QStringLiteral("missing.mid"));
            QDir().mkpath(pathOf(folder + QStringLiteral("folder.mid")));
            paths << pathOf(folder + QStringLiteral("folder.mid"));
            paths << write(folder + QStringLiteral(".hidden.mid"), midiFile(99));
            folders << paths;
        }
        folders[2] << write(QStringLiteral("F2/sub/it's \"quoted\" & ünïcödé.rmi"), midiFile(333));
        folders[3] << write(
            QStringLiteral("F3/") + QString(200, QLatin1Char('x')) + QStringLiteral(".mid"), midiFile(5));
        // Larger than the size field: the store refuses the value.
        folders[4] << write(QStringLiteral("F4/huge.mid"), midiFile(1440));
        EXPECT_EQ(::truncate(platform::encodePath(folders[4].last()).constData(), 3'000'000'000LL), 0);

        gsDiskVolume = QStringLiteral("VOL");
        auto tabData = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        for (int i = 0; i < 60; ++i) {
            for (const QStringList& paths : folders) {
                if (i >= paths.size())
                    continue;
                const QString& path = paths[i];
                // Every fifth song was catalogued as it is now.
                if (i % 5 == 0 && path.contains(QStringLiteral("/song")))
                    EXPECT_EQ(OpenFileForMidiInfo(path, *tabData), AddOutcome::Added) << path.toStdString();
                else
                    addStaleRecord(path);
                ++m_records;
            }
        }
        // Each run starts from these rows.
        QSqlQuery query(m_db->connection());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE keptData AS SELECT * FROM \"tabData\"")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE keptFingerprint AS SELECT * FROM \"tabFingerprint\"")));
        m_toolkit.clear();
        QFile::remove(logFilePath());
    }

    // One update run over the whole catalogue as it was made; cancelAfter: Cancel is
    // clicked at the yield after so many records.
    UpdateResult update(int workers, int cancelAfter = 0)
    {
        QSqlQuery query(m_db->connection());
        for (const char* statement : { "DELETE FROM \"tabData\"", "INSERT INTO \"tabData\" SELECT * FROM keptData",
                 "DELETE FROM \"tabFingerprint\"", "INSERT INTO \"tabFingerprint\" SELECT * FROM keptFingerprint" })
            EXPECT_TRUE(query.exec(QString::fromLatin1(statement))) << statement;
        QFile::remove(logFilePath());
        m_toolkit.clear();
        m_observer.steps.clear();
        m_observer.onYield = [cancelAfter](int done) {
            if (done == cancelAfter)
                gbRunning = false;
        };
        m_set = openFoundSet();

        UpdateRun run([this] { return m_set.get(); }, m_observer);
        run.setWorkers(workers);
        run.UpdateMidi_Init();

        UpdateResult result;
        result.rows = rows(QStringLiteral("SELECT * FROM \"tabData\" ORDER BY \"RecordKey\""));
        result.fingerprints = rows(QStringLiteral("SELECT * FROM \"tabFingerprint\" ORDER BY \"RecordKey\""));
        for (const test::ScriptedToolkit::Box& box : m_toolkit.boxes())
            result.boxes << QStringLiteral("%1|%2|%3").arg(box.text).arg(box.code).arg(box.title);
        result.log = logLines();
        result.steps = m_observer.steps;
        result.counts = run.counts();
        result.readAhead = run.recordsReadAhead();
        m_set.reset();
        return result;
    }

    QStringList rows(const QString& select) const
    {
        const auto reader = m_catalogue.open(); // another connection: what is committed
        QSqlQuery query(reader->connection());
        EXPECT_TRUE(query.exec(select));
        return test::rowsOf(query);
    }

    std::unique_ptr<catalogue::Recordset> m_set;
    int m_records = 0;
};

void expectSameRun(const UpdateResult& expected, const UpdateResult& actual)
{
    EXPECT_EQ(actual.rows, expected.rows);
    EXPECT_EQ(actual.fingerprints, expected.fingerprints);
    EXPECT_EQ(actual.boxes, expected.boxes);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.steps, expected.steps);
    EXPECT_EQ(actual.counts.done, expected.counts.done);
    EXPECT_EQ(actual.counts.rewritten, expected.counts.rewritten);
    EXPECT_EQ(actual.counts.missing, expected.counts.missing);
    EXPECT_EQ(actual.counts.failed, expected.counts.failed);
}

TEST_F(UpdateLookAheadTest, AnyNumberOfWorkersGivesTheSameRecordsMessagesAndLogAsOne)
{
    hostileCatalogue();
    const UpdateResult expected = update(1);

    // The catalogue shows what it is meant to: rewritten records, missing files,
    // failures and log entries.
    EXPECT_EQ(expected.counts.done, m_records);
    EXPECT_EQ(expected.counts.missing, 6 * 3); // missing, a folder, a hidden file
    EXPECT_EQ(expected.counts.failed, 1); // the huge file
    EXPECT_EQ(expected.counts.rewritten, m_records - 6 * 3 - 1);
    EXPECT_EQ(expected.log.size(), 6 * 3 + 6 * 3); // not found; broken, text and empty
    EXPECT_EQ(expected.boxes.count(QStringLiteral("Division by zero( modSonduvex.GetBPM)|0|Sonduvex32")), 6);
    EXPECT_EQ(expected.boxes.size(), 6 * 4 + 1) << expected.boxes.join('\n').toStdString();
    EXPECT_EQ(expected.readAhead, 0);
    EXPECT_NE(expected.rows, rows(QStringLiteral("SELECT * FROM keptData ORDER BY \"RecordKey\"")));

    for (const int workers : { 2, 8, defaultWorkers() }) {
        SCOPED_TRACE(workers);
        const UpdateResult actual = update(workers);
        expectSameRun(expected, actual);
        // The files were read by the workers, not one by one as the run reached them.
        EXPECT_GT(actual.readAhead, expected.counts.rewritten / 2);
    }
}

TEST_F(UpdateLookAheadTest, CancelWithEightOrAllWorkersRewritesAPrefixOfTheRunOrderOnly)
{
    hostileCatalogue();
    const UpdateResult full = update(1);
    const QStringList kept = rows(QStringLiteral("SELECT * FROM keptData ORDER BY \"RecordKey\""));
    ASSERT_EQ(full.rows.size(), kept.size());

    for (const auto& [workers, cancelAfter] : { std::pair { 8, 3 }, std::pair { 8, 270 },
             std::pair { defaultWorkers(), 3 }, std::pair { defaultWorkers(), 270 } }) {
        SCOPED_TRACE(std::to_string(workers) + " workers, cancel after " + std::to_string(cancelAfter));
        const UpdateResult cancelled = update(workers, cancelAfter);
        EXPECT_EQ(cancelled.counts.done, cancelAfter);
        EXPECT_TRUE(cancelled.counts.cancelled());
        // The found set runs in the order the records were stored.
        EXPECT_EQ(cancelled.rows.mid(0, cancelAfter), full.rows.mid(0, cancelAfter));
        EXPECT_EQ(cancelled.rows.mid(cancelAfter), kept.mid(cancelAfter));
        EXPECT_EQ(cancelled.log, full.log.mid(0, cancelled.log.size()));
        EXPECT_EQ(cancelled.boxes, full.boxes.mid(0, cancelled.boxes.size()));
        EXPECT_EQ(cancelled.steps.size(), cancelAfter + 2); // start, each record, finish
        expectSameRun(update(1, cancelAfter), cancelled);
    }
}

// Files read ahead that change before their records are reached: each record gets
// what its file holds when it is reached, as when nothing is read ahead.
TEST_F(UpdateLookAheadTest, FileChangedAfterItWasReadAheadIsReadAgain)
{
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        paths << write(QStringLiteral("f%1/S%2.MID").arg(i / 10).arg(i), midiFile(100 + i));
        addStaleRecord(paths.last());
    }
    m_set = openFoundSet();
    m_observer.onYield = [&](int done) {
        if (done == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the workers read ahead meanwhile
            write(QStringLiteral("f2/S20.MID"), midiFile(121)); // in place, the same size
            write(QStringLiteral("f3/S30.MID"), test::text("no MIDI any more"));
            write(QStringLiteral("f3/S31.TXT"), test::text("lyrics now"));
            QFile::remove(paths[35]);
        }
    };

    UpdateRun run([this] { return m_set.get(); }, m_observer);
    run.setWorkers(8);
    run.UpdateMidi_Init();

    EXPECT_EQ(stored(paths[20]).value("Length").toInt(), 121);
    EXPECT_EQ(stored(paths[21]).value("Length").toInt(), 121);
    EXPECT_EQ(stored(paths[30]).value("Length").toInt(), 0);
    EXPECT_TRUE(stored(paths[31]).value("Lyrics").toBool());
    EXPECT_FALSE(stored(paths[32]).value("Lyrics").toBool());
    EXPECT_EQ(stored(paths[35]).value("Length").toInt(), 1); // the stale value: not found
    EXPECT_EQ(logLines(), QStringList({ entry(kLogUpdateNoMidi, paths[30]), entry(kLogUpdateNotFound, paths[35]) }));
    EXPECT_EQ(run.counts().rewritten, 39);
    // The files of the folders nothing changed in were read ahead (all but the first
    // record's, which the run reads as it starts, and S20's).
    EXPECT_GE(run.recordsReadAhead(), 28);
}

// A hidden file (which reads as MIDI) and a folder with a MIDI name are not found; the
// worker that looks a file up decides so, and the run takes its decision while the
// entry stays as it was.
TEST_F(UpdateLookAheadTest, FilesNotFoundAreDecidedByTheWorkersLikeFilesFound)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << write(QStringLiteral("d/S%1.MID").arg(i), midiFile(100 + i));
    paths[4] = write(QStringLiteral("d/.S4.MID"), midiFile(104));
    // Apart from the catalogue, whose journal changes its folder at every commit.
    QFile::remove(paths[7]);
    QDir().mkpath(paths[7]);
    for (const QString& path : paths)
        addStaleRecord(path);
    m_set = openFoundSet();

    UpdateRun run([this] { return m_set.get(); }, m_observer);
    run.setWorkers(8);
    run.UpdateMidi_Init();

    EXPECT_EQ(logLines(), QStringList({ entry(kLogUpdateNotFound, paths[4]), entry(kLogUpdateNotFound, paths[7]) }));
    EXPECT_EQ(run.counts().rewritten, 10);
    EXPECT_EQ(run.counts().missing, 2);
    EXPECT_EQ(stored(paths[4]).value("Length").toInt(), 1); // the stale value
    // Every record after the first, the two not found among them.
    EXPECT_EQ(run.recordsReadAhead(), 11);
}

// An entry a worker looked up that changes before its record is reached is looked up
// again: what was not found then may be found now, and the other way round.
TEST_F(UpdateLookAheadTest, AnEntryChangedAfterItsLookUpIsLookedUpAgain)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << write(QStringLiteral("d/S%1.MID").arg(i), midiFile(100 + i));
    QFile::remove(paths[5]); // missing, it appears
    QFile::remove(paths[6]); // a folder, replaced by a file
    QDir().mkpath(paths[6]);
    for (const QString& path : paths)
        addStaleRecord(path);
    m_set = openFoundSet();
    m_observer.onYield = [&](int done) {
        if (done != 1)
            return;
        write(QStringLiteral("d/S5.MID"), midiFile(205));
        QDir().rmdir(paths[6]);
        write(QStringLiteral("d/S6.MID"), midiFile(206));
        QFile::remove(paths[8]); // found, replaced by a folder
        QDir().mkpath(paths[8]);
    };

    UpdateRun run([this] { return m_set.get(); }, m_observer);
    run.setWorkers(8);
    run.UpdateMidi_Init();

    EXPECT_EQ(stored(paths[5]).value("Length").toInt(), 205);
    EXPECT_EQ(stored(paths[6]).value("Length").toInt(), 206);
    EXPECT_EQ(stored(paths[8]).value("Length").toInt(), 1); // the stale value: not found
    EXPECT_EQ(logLines(), QStringList({ entry(kLogUpdateNotFound, paths[8]) }));
    EXPECT_EQ(run.counts().rewritten, 11);
}

// A system that gives no more threads (a task limit reached): the run reads every
// file itself when its record is reached.
TEST_F(UpdateLookAheadTest, NoThreadToBeHadReadsEachFileWhenItsRecordIsReached)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << write(QStringLiteral("S%1.MID").arg(i), midiFile(100 + i));
        addStaleRecord(paths.last());
    }
    m_set = openFoundSet();
    UpdateRun run([this] { return m_set.get(); }, m_observer);
    run.setWorkers(8);

    {
        // Threads made with a stack larger than any address space cannot be started.
        struct HugeThreadStacks
        {
            pthread_attr_t usual {};
            HugeThreadStacks()
            {
                pthread_attr_t huge;
                ::pthread_getattr_default_np(&usual);
                ::pthread_attr_init(&huge);
                ::pthread_attr_setstacksize(&huge, std::size_t { 1 } << 60);
                ::pthread_setattr_default_np(&huge);
                ::pthread_attr_destroy(&huge);
            }
            ~HugeThreadStacks()
            {
                ::pthread_setattr_default_np(&usual);
                ::pthread_attr_destroy(&usual);
            }
        } noThreads;
        run.UpdateMidi_Init();
    }

    EXPECT_EQ(run.counts().rewritten, 5);
    EXPECT_EQ(run.recordsReadAhead(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored(paths[i]).value("Length").toInt(), 100 + i);
}

} // namespace
} // namespace sdx::maintenance
