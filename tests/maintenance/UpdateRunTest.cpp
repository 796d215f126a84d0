/*
 * Runs the update over small catalogues of stale records and checks what it writes, logs, shows
 * and counts. A test writes files, adds a stale record for each path, opens the found set into
 * m_set and only then starts the run, which gets that set through the fixture's callback. The
 * observer records the start, progress and finish steps, and its yield hook is where a test acts
 * in mid-run: cancelling, deleting files or records, or moving the user's set. Afterwards the rows
 * are read back and compared. Failures are provoked by triggers, an oversized file and a blocked
 * log.
 */
#include "FoundSetFixture.h"

#include "maintenance/FileFingerprints.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/UpdateRun.h"

#include "catalogue/SqliteHandle.h"
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <sqlite3.h>

#include <span>

namespace sdx::maintenance {
namespace {

// The fields an update run may change. Two checks depend on the list: the other fields must stay
// as they were, and these must equal what a new record of the same file gets. A field the run
// starts to write has to be added here, or the first check fails.
const QStringList kRewritten { "FileSize", "LastDate", "MidiFormat", "NumberOfTracks", "KeySign", "Tempo", "TimeSign",
    "Length", "CopyrightNotice", "LengthTime", "Lyrics" };

class UpdateRunTest : public test::FoundSetFixture
{
protected:
    // The analysis fields a new record of the same file gets (the same reading).
    QVariantMap asNewRecord(const QString& path)
    {
        // A volume of its own lets stored() tell this second record from the rewritten one with
        // the same path. The global keeps the value afterwards.
        gsDiskVolume = QStringLiteral("REFERENCE");
        auto tabData = catalogue::Recordset::open(m_db, QStringLiteral("tabData"));
        EXPECT_EQ(OpenFileForMidiInfo(path, *tabData), AddOutcome::Added);
        const QVariantMap row = stored(path, gsDiskVolume);
        QVariantMap analysis;
        for (const QString& field : kRewritten)
            analysis.insert(field, row.value(field));
        return analysis;
    }

    std::unique_ptr<catalogue::Recordset> m_set;
    UpdateRun run()
    {
        // The callback looks at m_set when it is called, so the set can be opened after the run
        // object is made, and a test that replaces or closes it in mid-run is seen.
        return UpdateRun([this] { return m_set.get(); }, m_observer);
    }
};

void expectUntouchedExceptRewritten(const QVariantMap& before, const QVariantMap& after)
{
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!kRewritten.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

TEST_F(UpdateRunTest, ThreeRecordsWithTheSecondFileMissing)
{
    const QString first = write(QStringLiteral("midi/ONE.MID"), midiFile(1440));
    const QString second = pathOf(QStringLiteral("midi/TWO.MID"));
    const QString third = write(QStringLiteral("midi/THREE.MID"), midiFile(720));
    // A text file of the same name beside the song is what sets Lyrics; the first song has none.
    write(QStringLiteral("midi/THREE.TXT"), test::text("words"));
    for (const QString& path : { first, second, third })
        addStaleRecord(path);
    const QVariantMap staleFirst = stored(first);
    const QVariantMap staleSecond = stored(second);
    m_set = openFoundSet();

    UpdateRun update = run();
    update.UpdateMidi_Init();

    // The missing file still gets its progress step: every record is counted as visited, whatever
    // became of it.
    EXPECT_EQ(m_observer.steps, QStringList({ "start 3", "progress 1", "progress 2", "progress 3", "finish" }));
    EXPECT_EQ(update.counts().rewritten, 2);
    EXPECT_EQ(update.counts().missing, 1);
    EXPECT_TRUE(update.counts().completed());
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    EXPECT_EQ(logLines(), QStringList({ entry(kLogUpdateNotFound, second) }));
    EXPECT_TRUE(gbLogWritten);
    EXPECT_EQ(m_set->absolutePosition(), 0); // back on the first found record

    const QVariantMap newFirst = stored(first);
    expectUntouchedExceptRewritten(staleFirst, newFirst);
    EXPECT_EQ(newFirst.value("Tempo").toInt(), 120);
    EXPECT_EQ(newFirst.value("Length").toInt(), 1440);
    EXPECT_EQ(newFirst.value("FileSize").toLongLong(), QFileInfo(first).size());
    EXPECT_FALSE(newFirst.value("Lyrics").toBool()); // reset: no lyrics file beside it
    // For a missing file not even the rewritten fields change, so the whole record is compared.
    EXPECT_EQ(stored(second), staleSecond);
    EXPECT_TRUE(stored(third).value("Lyrics").toBool());

    // Every rewritten field has the value a new record of the same file gets.
    const QVariantMap rewritten = stored(third, QStringLiteral("OLDVOL"));
    // This adds a second row for the same path under the volume REFERENCE, which is why the
    // rewritten row was read by its own volume.
    const QVariantMap reference = asNewRecord(third);
    for (const QString& field : kRewritten)
        EXPECT_EQ(rewritten.value(field), reference.value(field)) << field.toStdString();
}

TEST_F(UpdateRunTest, ARewrittenRecordGetsTheFingerprintsOfItsFileNow)
{
    const QString path = write(QStringLiteral("midi/ONE.MID"), midiFile(1440));
    addStaleRecord(path);
    m_set = openFoundSet();

    UpdateRun update = run();
    update.UpdateMidi_Init();
    ASSERT_EQ(update.counts().rewritten, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const catalogue::StoredFingerprint expected = fingerprintsOf(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    QSqlQuery query(m_db->connection());
    // No condition is needed with a single record in the catalogue; the check for no further row
    // shows that one fingerprint is stored for it.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT \"ContentHash\" FROM \"tabFingerprint\"")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), expected.contentHash);
    EXPECT_FALSE(query.next());
}

// The records go into few transactions, yet none is shown done before another program
// can read it rewritten; a record that shows something has the batch before it
// committed and shown first, with 1 worker and with several.
TEST_F(UpdateRunTest, RecordsAreCommittedInBatchesAndShownDoneOnlyOnceCommitted)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // The seventh file is missing: its log entry comes after the six before it are stored.
        paths << (i == 6 ? pathOf(QStringLiteral("S6.MID"))
                         : write(QStringLiteral("S%1.MID").arg(i), midiFile(200 + i)));
        addStaleRecord(paths.last());
    }
    // A file counts its commits. The server notes the transaction of each record written
    // (txid_current() is the transaction's even inside the savepoint of a statement).
    QSqlQuery noting(m_db->connection());
    if (test::serverCatalogueRun()) {
        // The trigger notes the transaction number once per updated row, so rows written in one
        // batch leave the same number and the distinct numbers count the commits.
        for (const char* statement : {
                 "CREATE TABLE \"writtenIn\" (\"Transaction\" BIGINT)",
                 "CREATE FUNCTION \"noteWrite\"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
                 "\"writtenIn\" VALUES (txid_current()); RETURN NULL; END $$",
                 "CREATE TRIGGER \"noteWrite\" AFTER UPDATE ON \"tabData\" FOR EACH ROW EXECUTE FUNCTION "
                 "\"noteWrite\"()",
             })
            ASSERT_TRUE(noting.exec(QString::fromLatin1(statement))) << noting.lastError().text().toStdString();
    }
    for (const int workers : { 1, 4 }) {
        SCOPED_TRACE(workers);
        QSqlQuery stale(m_db->connection());
        // Back to a value no file has, so that the second round can't pass on what the first one
        // wrote. On the server this update fires the trigger too, hence the notes are emptied
        // after it and not before.
        ASSERT_TRUE(stale.exec(QStringLiteral("UPDATE \"tabData\" SET \"Length\" = 1")));
        if (test::serverCatalogueRun()) {
            ASSERT_TRUE(stale.exec(QStringLiteral("DELETE FROM \"writtenIn\"")));
        }
        QFile::remove(logFilePath());
        m_observer.steps.clear();
        int commits = 0;
        if (!test::serverCatalogueRun()) {
            // Installed after the reset above, so that commit isn't counted. The hook returns 0 to
            // let the commit go through; any other value would turn it into a rollback.
            sqlite3_commit_hook(
                catalogue::sqliteHandle(m_db->connection()),
                [](void* count) {
                    ++*static_cast<int*>(count);
                    return 0;
                },
                &commits);
        }
        // A second connection sees committed rows only, which is how another program would see
        // them.
        const std::shared_ptr<catalogue::Database> other = m_catalogue.open();
        const auto lengthElsewhere = [&](const QString& path) {
            QSqlQuery query(other->connection());
            EXPECT_TRUE(query.prepare(QStringLiteral("SELECT \"Length\" FROM \"tabData\" WHERE \"LongName\" = ?")));
            query.addBindValue(path);
            EXPECT_TRUE(query.exec() && query.next());
            return query.value(0).toInt();
        };
        QStringList shownBeforeTheEntry;
        m_observer.onProgress = [&](int done) {
            // done counts from 1. At step 3 the record of S2.MID must read 202 on the other
            // connection; at step 7 the record of the missing file still has 1.
            const int i = done - 1;
            EXPECT_EQ(lengthElsewhere(paths[i]), i == 6 ? 1 : 200 + i) << done;
            // The sixth record's step comes before the entry for the seventh, so the log must
            // still be empty here.
            if (i == 5)
                shownBeforeTheEntry = logLines();
        };
        m_set = openFoundSet();

        UpdateRun update = run();
        update.setWorkers(workers);
        update.UpdateMidi_Init();
        if (test::serverCatalogueRun()) {
            ASSERT_TRUE(noting.exec(QStringLiteral("SELECT COUNT(DISTINCT \"Transaction\") FROM \"writtenIn\"")));
            ASSERT_TRUE(noting.next());
            commits = noting.value(0).toInt();
        } else {
            // The hook points at commits, which ends with this round of the loop, so it has to be
            // taken off before then.
            sqlite3_commit_hook(catalogue::sqliteHandle(m_db->connection()), nullptr, nullptr);
        }
        // onProgress holds references to this round's locals as well.
        m_observer.onProgress = nullptr;

        EXPECT_EQ(update.counts().rewritten, 11);
        EXPECT_EQ(update.counts().missing, 1);
        // Start, twelve records and finish; the missing file has its step too, and index 12 is the
        // last progress because start takes index 0.
        EXPECT_EQ(m_observer.steps.size(), 14);
        EXPECT_EQ(m_observer.steps.value(12), QStringLiteral("progress 12"));
        EXPECT_TRUE(shownBeforeTheEntry.isEmpty()) << shownBeforeTheEntry.join(u'|').toStdString();
        EXPECT_TRUE(logLines().join(u'|').contains(paths[6]));
        // Six before the missing file, five after it: a transaction each, unless one
        // grew older than its age limit on a slow machine.
        EXPECT_GE(commits, 2);
        EXPECT_LT(commits, 11);
    }
}

TEST_F(UpdateRunTest, FileReplacedByATextFileGetsTheDefaultsAndOneEntry)
{
    const QString path = write(QStringLiteral("SONG.MID"), test::text("this is no MIDI file at all"));
    addStaleRecord(path);
    const QVariantMap before = stored(path);
    m_set = openFoundSet();

    UpdateRun update = run();
    update.UpdateMidi_Init();

    const QVariantMap after = stored(path);
    expectUntouchedExceptRewritten(before, after);
    // Text is not a failure for the run: the record gets the reader's defaults, counts as
    // rewritten and has one log entry.
    EXPECT_EQ(after.value("MidiFormat").toInt(), 0);
    EXPECT_EQ(after.value("NumberOfTracks").toInt(), 1);
    EXPECT_EQ(after.value("Tempo").toInt(), 120);
    EXPECT_EQ(after.value("Length").toInt(), 0);
    EXPECT_EQ(after.value("LengthTime").toDateTime().time(), QTime(0, 0));
    EXPECT_EQ(after.value("TimeSign").toString(), QStringLiteral(" 4 / 4"));
    EXPECT_EQ(after.value("KeySign").toString(), QStringLiteral("C (no KeySign)"));
    EXPECT_EQ(after.value("CopyrightNotice").toString(), QStringLiteral("no Copyright found"));
    EXPECT_EQ(logLines(), QStringList({ entry(kLogUpdateNoMidi, path) }));
    EXPECT_EQ(update.counts().rewritten, 1);
}

TEST_F(UpdateRunTest, CancelWhileTheSecondOfTenIsProcessedFinishesItAndStops)
{
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << write(QStringLiteral("S%1.MID").arg(i), midiFile(100 + i));
        addStaleRecord(paths.last());
    }
    m_set = openFoundSet();
    m_observer.onYield = [](int done) {
        // At this yield the second record has already been shown, so the run stops before the
        // third, which keeps its stale length of 1.
        if (done == 2)
            gbRunning = false; // the Cancel click handed over at the yield
    };

    UpdateRun update = run();
    update.UpdateMidi_Init();

    EXPECT_EQ(m_observer.steps, QStringList({ "start 10", "progress 1", "progress 2", "finish" }));
    EXPECT_EQ(update.counts().done, 2);
    EXPECT_TRUE(update.counts().cancelled());
    EXPECT_FALSE(update.counts().completed());
    EXPECT_EQ(stored(paths[1]).value("Length").toInt(), 101);
    EXPECT_EQ(stored(paths[2]).value("Length").toInt(), 1);
    EXPECT_EQ(m_set->absolutePosition(), 0);
}

TEST_F(UpdateRunTest, EmptyFoundSetEndsAtOnce)
{
    // An open set without records, unlike no set at all, is a completed run; the log file isn't
    // even created.
    m_set = openFoundSet();
    UpdateRun update = run();
    update.UpdateMidi_Init();
    EXPECT_EQ(m_observer.steps, QStringList({ "start 0", "finish" }));
    EXPECT_TRUE(update.counts().completed());
    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(logFilePath()));
}

TEST_F(UpdateRunTest, DiskTakenAwayMidRunLogsEveryRemainingRecordAndKeepsItsValues)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << write(QStringLiteral("disk/S%1.MID").arg(i), midiFile(200));
        addStaleRecord(paths.last());
    }
    QList<QVariantMap> before;
    for (const QString& path : paths)
        before << stored(path);
    m_set = openFoundSet();
    // Two records are done when the folder goes, so the remaining three end like any missing file:
    // an entry each, and no message box.
    m_observer.onYield = [this](int done) {
        if (done == 2)
            QDir(pathOf(QStringLiteral("disk"))).removeRecursively();
    };

    UpdateRun update = run();
    update.UpdateMidi_Init();

    EXPECT_EQ(update.counts().rewritten, 2);
    EXPECT_EQ(update.counts().missing, 3);
    EXPECT_TRUE(m_toolkit.boxes().isEmpty()); // no "Drive not ready": the look-up failed first
    EXPECT_EQ(logLines(),
        QStringList({ entry(kLogUpdateNotFound, paths[2]), entry(kLogUpdateNotFound, paths[3]),
            entry(kLogUpdateNotFound, paths[4]) }));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(stored(paths[i]), before[i]) << i;
}

// A failure after the first fields were set and before the last: each record is written
// with one statement, which the store refuses as a whole.
TEST_F(UpdateRunTest, FailureAfterSomeFieldsWereSetLeavesTheWholeRecordAsItWas)
{
    const QString refused = write(QStringLiteral("REFUSED.MID"), midiFile(1440));
    const QString fine = write(QStringLiteral("FINE.MID"), midiFile(1440));
    addStaleRecord(refused);
    addStaleRecord(fine);
    const QVariantMap before = stored(refused);
    // A trigger in each engine's own language.
    QStringList statements;
    if (test::serverCatalogueRun()) {
        statements << QStringLiteral("CREATE FUNCTION \"refuseCopyright\"() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                     "BEGIN IF OLD.\"LongName\" LIKE '%REFUSED.MID' THEN RAISE EXCEPTION "
                                     "'copyright refused'; END IF; RETURN NEW; END $$")
                   << QStringLiteral("CREATE TRIGGER \"refuseCopyright\" BEFORE UPDATE OF \"CopyrightNotice\" ON "
                                     "\"tabData\" FOR EACH ROW EXECUTE FUNCTION \"refuseCopyright\"()");
    } else {
        statements << QStringLiteral("CREATE TRIGGER refuseCopyright BEFORE UPDATE OF \"CopyrightNotice\" ON "
                                     "\"tabData\" WHEN OLD.LongName LIKE '%REFUSED.MID' "
                                     "BEGIN SELECT RAISE(ABORT, 'copyright refused'); END");
    }
    QSqlQuery trigger(m_db->connection());
    for (const QString& statement : statements)
        ASSERT_TRUE(trigger.exec(statement)) << trigger.lastError().text().toStdString();
    m_set = openFoundSet();

    UpdateRun update = run();
    update.UpdateMidi_Init();

    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    const test::ScriptedToolkit::Box& box = m_toolkit.boxes()[0];
    EXPECT_TRUE(box.text.contains(QStringLiteral("copyright refused"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("( modSonduvex.UpdateMidi_Do)"))) << box.text.toStdString();
    EXPECT_EQ(box.code, 0);
    EXPECT_EQ(box.title, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(stored(refused), before); // not one of the fields set before the copyright
    // A refused write must not leave the user's set in an open edit.
    EXPECT_EQ(m_set->editMode(), catalogue::dbEditNone);
    // The run went on with the next record.
    EXPECT_EQ(stored(fine).value("Length").toInt(), 1440);
    EXPECT_EQ(update.counts().failed, 1);
    EXPECT_EQ(update.counts().rewritten, 1);
    EXPECT_FALSE(update.counts().completed());
}

TEST_F(UpdateRunTest, ValueTheFieldRefusesEndsTheRecordWithItsMessage)
{
    // A sparse file larger than the 32-bit size field.
    const QString huge = write(QStringLiteral("HUGE.MID"), midiFile(1440));
    // truncate lengthens the file without writing data. 3,000,000,000 is above 2,147,483,647, the
    // largest signed 32-bit number, so storing the size overflows.
    ASSERT_EQ(::truncate(platform::encodePath(huge).constData(), 3'000'000'000LL), 0);
    addStaleRecord(huge);
    const QVariantMap before = stored(huge);
    m_set = openFoundSet();

    UpdateRun update = run();
    update.UpdateMidi_Init();

    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    const QString text = m_toolkit.boxes()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Overflow"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("( modSonduvex.UpdateMidi_Do)"))) << text.toStdString();
    EXPECT_EQ(stored(huge), before);
}

// With the log blocked, a missing file and a file that is no MIDI file: neither entry
// can be written, so both records keep their values and each shows a message.
class BlockedLogTest : public UpdateRunTest
{
protected:
    // The caller has to block the log path first. Both records then count as failed, not as
    // missing or rewritten, because an update that can't be logged isn't made.
    void runWithBlockedLog()
    {
        const QString missing = pathOf(QStringLiteral("GONE.MID"));
        const QString noMidi = write(QStringLiteral("TEXT.MID"), test::text("plain words"));
        for (const QString& path : { missing, noMidi })
            addStaleRecord(path);
        m_before = { stored(missing), stored(noMidi) };
        m_set = openFoundSet();
        UpdateRun update = run();
        update.UpdateMidi_Init();
        EXPECT_EQ(update.counts().failed, 2);
        EXPECT_EQ(m_observer.steps, QStringList({ "start 2", "progress 1", "progress 2", "finish" }));
        EXPECT_EQ(stored(missing), m_before[0]);
        EXPECT_EQ(stored(noMidi), m_before[1]);
        // ASSERT leaves only this helper, so the calling test goes on to its loop over the boxes
        // even after a wrong count.
        ASSERT_EQ(m_toolkit.boxes().size(), 2); // one per record: the run went on
    }
    QList<QVariantMap> m_before;
};

TEST_F(BlockedLogTest, LogThatCannotBeOpenedShowsItsTextAndTheRecordsStayAsTheyWere)
{
    // A folder in the log file's place makes opening it for writing fail with the system's text
    // "Is a directory".
    QDir().mkpath(logFilePath());
    runWithBlockedLog();
    for (const test::ScriptedToolkit::Box& box : m_toolkit.boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Is a directory( modSonduvex.UpdateMidi_Do)"));
        EXPECT_EQ(box.code, 0);
    }
}

TEST_F(BlockedLogTest, LogOnADeviceThatIsNotReadyShowsDriveNotReady)
{
    // Opening a socket as a file fails with a device error on Linux, which the run turns into the
    // drive message, with the critical icon and without the procedure's name.
    test::makeSocketAt(logFilePath());
    runWithBlockedLog();
    for (const test::ScriptedToolkit::Box& box : m_toolkit.boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Drive not ready"));
        EXPECT_EQ(box.code, mb::Critical);
        EXPECT_EQ(box.title, QStringLiteral("Sonduvex32"));
    }
}

// What the user may do with the main window's set during a yield: the run goes over
// its own set, so every found record is rewritten once, and the main set is left where
// the user put it (untouched: on its first record, as every run ends).
TEST_F(UpdateRunTest, TheUsersMovesDuringTheYieldsNeitherSkipNorRepeatRecords)
{
    struct Case
    {
        const char* name;
        // Gets the pointer itself, so a case can move the set, replace it or close it.
        std::function<void(std::unique_ptr<catalogue::Recordset>& main)> atSecondYield;
        int endPosition; // of the main set; -1: it has none
        int startPosition = 0;
    };
    // With four records the positions are 0 to 3: last ends on 3, and previous after last on 2.
    // Where the user does nothing, the set ends on 0 even when it started on 2.
    const std::vector<Case> cases {
        { "nothing", [](auto&) {}, 0 },
        { "nothing, started on the third", [](auto&) {}, 0, 2 },
        { "first", [](auto& main) { main->moveFirst(); }, 0 },
        { "last", [](auto& main) { main->moveLast(); }, 3 },
        { "previous after last", [](auto& main) { main->moveLast(), main->movePrevious(); }, 2 },
        { "sorted, which replaces the set",
            [](auto& main) {
                // Descending order is S3, S2, S1, S0, so after moveNext the new set stands on S2
                // at position 1. It is opened from the old set before the move destroys that one.
                main->setSort(QStringLiteral("[LongName] Desc"));
                std::unique_ptr<catalogue::Recordset> sorted = main->openRecordset();
                sorted->moveNext();
                main = std::move(sorted);
            },
            1 },
        { "set closed", [](auto& main) { main.reset(); }, -1 },
    };
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << write(QStringLiteral("S%1.MID").arg(i), midiFile(300 + i));
        addStaleRecord(paths.last());
    }
    QSqlQuery stale(m_db->connection());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from stale lengths, or a skipped record would pass with the value of
        // the case before.
        ASSERT_TRUE(stale.exec(QStringLiteral("UPDATE \"tabData\" SET \"Length\" = 1")));
        m_observer.steps.clear();
        m_set = openFoundSet();
        m_set->setAbsolutePosition(c.startPosition);
        m_observer.onYield = [&](int done) {
            if (done != 2)
                return;
            c.atSecondYield(m_set);
            if (m_set && m_set->absolutePosition() >= 0)
                (void)m_set->value(QStringLiteral("Length")); // the page shows the record
        };
        // No message may appear in these cases; each one is reported with its text.
        m_toolkit.onBox = [](const test::ScriptedToolkit::Box& box) { ADD_FAILURE() << box.text.toStdString(); };

        UpdateRun update = run();
        update.UpdateMidi_Init();

        EXPECT_EQ(m_observer.steps,
            QStringList({ "start 4", "progress 1", "progress 2", "progress 3", "progress 4", "finish" }));
        EXPECT_EQ(update.counts().rewritten, 4);
        EXPECT_TRUE(update.counts().completed());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored(paths[i]).value("Length").toInt(), 300 + i) << i;
        if (c.endPosition < 0) {
            EXPECT_FALSE(m_set);
        } else {
            ASSERT_TRUE(m_set);
            EXPECT_EQ(m_set->absolutePosition(), c.endPosition);
            // What the page shows is read again: the values the run wrote.
            const qsizetype shown = paths.indexOf(m_set->value(QStringLiteral("LongName")).toString());
            // The file at index i has length 300 + i, so the name tells the length to expect: in
            // the sorted case S2 at position 1 must show 302.
            EXPECT_EQ(m_set->value(QStringLiteral("Length")).toInt(), 300 + shown);
        }
        m_toolkit.onBox = nullptr;
    }
}

// Another program deletes a found record the run has not reached yet: the run passes
// it over, counts it, shows nothing and goes on with the rest.
TEST_F(UpdateRunTest, ARecordDeletedMeanwhileIsPassedOverAndCounted)
{
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << write(QStringLiteral("S%1.MID").arg(i), midiFile(300 + i));
        addStaleRecord(paths.last());
    }
    m_set = openFoundSet();
    // The other program deletes while the run holds no transaction: it waits for the
    // run's commit otherwise (here, on the same thread, for ever).
    m_observer.onYield = [&](int yields) {
        // Only the first record is done at this yield, so the third is deleted before the run
        // reaches it.
        if (yields == 1)
            deleteElsewhere(paths[2]);
    };

    UpdateRun update = run();
    // With one record to a batch the run has committed by the time it yields, so the delete finds
    // no lock to wait for.
    update.setBatchRecords(1);
    update.UpdateMidi_Init();

    EXPECT_TRUE(m_toolkit.boxes().isEmpty());
    EXPECT_EQ(
        m_observer.steps, QStringList({ "start 4", "progress 1", "progress 2", "progress 3", "progress 4", "finish" }));
    EXPECT_EQ(update.counts().rewritten, 3);
    EXPECT_EQ(update.counts().deleted, 1);
    // A deleted record doesn't keep the run from being complete, while a failed one does.
    EXPECT_TRUE(update.counts().completed());
    for (int i : { 0, 1, 3 })
        EXPECT_EQ(stored(paths[i]).value("Length").toInt(), 300 + i) << i;
    EXPECT_FALSE(QFile::exists(logFilePath()));
    EXPECT_EQ(countsText(update.counts(), true),
        QStringLiteral("4 of 4 records visited: 3 rewritten, 0 files not found, 0 failed, 1 deleted meanwhile"));
}

TEST_F(UpdateRunTest, CountsTextSaysWhatTheRunDid)
{
    struct Case
    {
        RunCounts counts;
        bool rewrites;
        const char* text;
    };
    // The rows pin the wording: one file not found is singular, and zero takes the plural.
    // Rewritten and failed appear only for a run that rewrites, deleted only when it isn't zero.
    const std::vector<Case> cases {
        { { .records = 3, .done = 3, .rewritten = 2, .missing = 1 }, true,
            "3 of 3 records visited: 2 rewritten, 1 file not found, 0 failed" },
        { { .records = 10, .done = 2, .rewritten = 1, .failed = 1 }, true,
            "2 of 10 records visited: 1 rewritten, 0 files not found, 1 failed" },
        { { .records = 4, .done = 4, .missing = 2, .deleted = 2 }, false,
            "4 of 4 records visited: 2 files not found, 2 deleted meanwhile" },
        { {}, false, "0 of 0 records visited: 0 files not found" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(countsText(c.counts, c.rewrites), QString::fromUtf8(c.text));
}

TEST_F(UpdateRunTest, NoFoundSetIsAFailureOfTheRun)
{
    UpdateRun update = run();
    update.UpdateMidi_Init();
    // Without a set there is no start step, but the finish step still comes.
    EXPECT_EQ(m_observer.steps, QStringList({ "finish" }));
    ASSERT_EQ(m_toolkit.boxes().size(), 1);
    // The message names the outer procedure here, since no record was reached.
    EXPECT_TRUE(m_toolkit.boxes()[0].text.endsWith(QStringLiteral("( modSonduvex.(Allgemein)_UpdateMidi_Init)")));
    EXPECT_EQ(update.foundCount(), 0);
}

} // namespace
} // namespace sdx::maintenance
