#include "FakeMainHost.h"
#include "QtPrinters.h"
#include "RecordingObserver.h"
#include "ScanTestTree.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/AnalysedFile.h"
#include "maintenance/WorkerThreads.h"
#include "midi/SmfBuilder.h"
#include "music/MusicDetails.h"
#include "platform/Globals.h"
#include "scan/CataloguedFiles.h"
#include "scan/ScanPipeline.h"
#include "scan/ScanRun.h"
#include "similarity/Signature.h"
#include "support/FileClock.h"
#include "support/QueryRows.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::RecordingObserver;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

QByteArray bytesOf(const test::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Everything a scan leaves behind that the user can see.
struct ScanResult
{
    QStringList rows; // LongName, then every field of every record, in the order stored
    QMap<QString, bool> lyrics; // the Lyrics field of each record by path
    QStringList fingerprints; // every row of the fingerprint table, by record
    QStringList music; // every row of the music details and signatures, by record
    QStringList boxes;
    QStringList log; // the entries without their date and time
    QStringList events; // what the walk showed
    QStringList outcomes; // "A path" / "D path" / "F path" as handed on, in that order
    int found = 0;
    int added = 0;
    int duplicates = 0;
    int failed = 0;
    int foldersReadAhead = 0; // not compared: how the pipeline went about it
};

// The adding step of a run: today's one file at a time (0), the same with every
// field set one by one through the record set as before stored forms were made ahead
// (-1), or the pipeline with so many workers.
constexpr int kOneAtATime = 0;
constexpr int kFieldByField = -1;

// Adding as ScanRun::addingTo does, but storing each file field by field.
ScanRun::AddFile addingFieldByField(FakeMainHost& host)
{
    auto catalogued = std::make_shared<std::optional<CataloguedFiles>>();
    return [&host, catalogued](const QString& path) {
        catalogue::Recordset& records = *host.dattabData().recordset();
        if (!*catalogued)
            catalogued->emplace(records.database());
        if ((*catalogued)->contains(path, gsDiskVolume))
            return maintenance::AddOutcome::Duplicate;
        maintenance::AnalysedFile analysed = maintenance::analyseMidiFile(path, gsDiskVolume);
        analysed.record.reset();
        return maintenance::storeAnalysedFile(analysed, records);
    };
}

class ScanPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        gsDiskVolume = QStringLiteral("PIPE");
    }
    void TearDown() override { resetGlobals(); }

    // A tree of good, broken and hostile files over several folders, and a folder
    // "D" that each catalogue holds already.
    void hostileTree()
    {
        // A zero tempo and "MTh" at the end of the prefix: four failure messages.
        const QByteArray broken = bytesOf(
            test::filledFile(6144, 0, { { 10, { 0xFF, 0x51, 0x03, 0, 0, 0 } }, { 6142, { 'M', 'T', 'h' } } }));
        for (int f = 0; f < 6; ++f) {
            const QString folder = QStringLiteral("F%1/").arg(f);
            for (int i = 0; i < 40; ++i)
                tree.file(folder + QStringLiteral("song%1.mid").arg(i, 2, 10, QLatin1Char('0')));
            tree.file(folder + QStringLiteral("broken.mid"), broken);
            tree.file(folder + QStringLiteral("text.MID"), "just words, no MIDI at all"); // logged
            tree.file(folder + QStringLiteral("empty.mid"), QByteArray());
            tree.file(folder + QStringLiteral("song07.Txt"), "la la la"); // lyrics, any case
            tree.file(folder + QStringLiteral("SONG08.txt"), "not the lyrics of song08");
        }
        tree.file(QStringLiteral("F2/sub/it's \"quoted\" & ünïcödé.rmi"));
        tree.file(QStringLiteral("F3/") + QString(250, QLatin1Char('x')) + QStringLiteral(".mid")); // a long name
        // Larger than the size field: the store refuses the value.
        tree.file(QStringLiteral("F4/huge.mid"));
        ASSERT_EQ(::truncate(QFile::encodeName(tree.path("F4/huge.mid")).constData(), 3'000'000'000LL), 0);
        for (int i = 0; i < 30; ++i)
            tree.file(QStringLiteral("D/old%1.mid").arg(i));
        tree.file(QStringLiteral("D/broken.mid"), broken);
    }

    // One scan of the tree into a new catalogue that already holds folder D.
    // cancelAt: the "found" event (its file's relative path) at which Cancel is pressed.
    ScanResult scan(int workers, const QString& cancelAt = {})
    {
        TempCatalogue catalogue;
        ScriptedToolkit toolkit;
        for (int i = 0; i < 200; ++i)
            toolkit.answerBox(answer::Ok);
        FakeMainHost host(catalogue.path());
        const ScanPipeline* pipeline = nullptr;
        auto adding = [&](ScanRun& run) {
            if (workers > 0) {
                auto made = std::make_unique<ScanPipeline>([&host] { return host.dattabData().recordset(); }, workers);
                pipeline = made.get();
                run.usePipeline(std::move(made));
            }
            if (trustListings) {
                // Every folder listed ahead counts as settled once the file clock has
                // moved past the tree's making; a folder changed during the walk not.
                run.setListAhead(workers > 1, std::chrono::milliseconds(0));
                test::waitForTheFileClockToPassNow();
            }
        };
        {
            RecordingObserver preObserver(tree.root());
            ScanRun pre(preObserver, ScanRun::addingTo(*host.dattabData().recordset()));
            EXPECT_TRUE(pre.prepare(tree.path("D")));
            pre.walk();
        }
        toolkit.clear();
        for (int i = 0; i < 200; ++i)
            toolkit.answerBox(answer::Ok);
        const QByteArray logBefore = readLog();

        ScanResult result;
        RecordingObserver observer(tree.root());
        ScanRun run(observer,
            workers == kOneAtATime         ? ScanRun::addingTo(*host.dattabData().recordset())
                : workers == kFieldByField ? addingFieldByField(host)
                                           : nullptr);
        adding(run);
        auto reader = catalogue::Database::open(catalogue.path()); // another connection
        run.setOutcome([&](const QString& path, maintenance::AddOutcome outcome) {
            const char* mark = outcome == maintenance::AddOutcome::Added ? "A "
                : outcome == maintenance::AddOutcome::Duplicate          ? "D "
                                                                         : "F ";
            result.outcomes << QString::fromLatin1(mark) + observer.relative(path);
            if (outcome == maintenance::AddOutcome::Added) {
                // Handed on as added only once another connection can see it.
                QSqlQuery query(reader->connection());
                query.prepare(QStringLiteral("SELECT COUNT(*) FROM \"tabData\" WHERE \"LongName\" = ?"));
                query.addBindValue(path);
                EXPECT_TRUE(query.exec() && query.next());
                EXPECT_EQ(query.value(0).toInt(), 1) << path.toStdString();
            }
        });
        observer.onEvent = [&](const QString& event) {
            if (!cancelAt.isEmpty() && event.startsWith(QStringLiteral("found ") + cancelAt + QLatin1Char(' ')))
                gbRunning = false;
            if (duringWalk)
                duringWalk(event);
        };
        EXPECT_TRUE(run.prepare(tree.root()));
        run.walk();
        gbRunning = false;

        result.rows = allRows(*reader);
        QSqlQuery fingerprints(reader->connection());
        EXPECT_TRUE(fingerprints.exec(QStringLiteral("SELECT * FROM \"tabFingerprint\" ORDER BY \"RecordKey\"")));
        while (fingerprints.next()) {
            QStringList values;
            for (int i = 0; i < fingerprints.record().count(); ++i)
                values << fingerprints.value(i).toString();
            result.fingerprints << values.join(QLatin1Char('|'));
        }
        {
            result.music = musicRows(*reader);
            // The values are those of the file's own bytes.
            QSqlQuery song(reader->connection());
            song.prepare(QStringLiteral(
                "SELECT m.\"Notes\", m.\"Drums\", s.\"Signature\" FROM \"tabData\" d JOIN \"tabMusic\" m ON "
                "m.\"RecordKey\" = d.\"RecordKey\" JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = d.\"RecordKey\" "
                "WHERE d.\"LongName\" = ?"));
            song.addBindValue(tree.path(QStringLiteral("F1/song03.mid")));
            if (cancelAt.isEmpty() && song.exec() && song.next()) {
                QFile file(tree.path(QStringLiteral("F1/song03.mid")));
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                const std::span<const std::uint8_t> span(
                    reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
                const music::MusicDetails details = music::collectMusicDetails(span);
                EXPECT_GT(details.notes, 0u);
                EXPECT_EQ(song.value(0).toULongLong(), details.notes);
                EXPECT_EQ(song.value(1).toBool(), details.drums);
                // One note makes no melodic line: a row without a signature.
                EXPECT_TRUE(similarity::signatureOf(span).empty());
                EXPECT_TRUE(song.isNull(2));
            } else {
                EXPECT_FALSE(cancelAt.isEmpty()) << "the song has no details";
            }
        }
        QSqlQuery lyrics(reader->connection());
        EXPECT_TRUE(lyrics.exec(QStringLiteral("SELECT \"LongName\", \"Lyrics\" FROM \"tabData\"")));
        while (lyrics.next())
            result.lyrics[observer.relative(lyrics.value(0).toString())] = lyrics.value(1).toInt() != 0;
        result.boxes = toolkit.boxTexts();
        result.log = logEntries(readLog().mid(logBefore.size()));
        result.events = observer.events;
        result.found = run.counts().found;
        result.added = run.counts().added;
        result.duplicates = run.counts().duplicates;
        result.failed = run.counts().failed;
        if (pipeline)
            result.foldersReadAhead = pipeline->foldersReadAhead();
        return result;
    }

    static QByteArray readLog()
    {
        QFile log(maintenance::logFilePath());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    QStringList logEntries(const QByteArray& text) const
    {
        QStringList entries;
        for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype prefixEnd = line.indexOf(QLatin1String(": "));
            const qsizetype pathStart = line.indexOf(tree.root());
            entries << (prefixEnd >= 0 && pathStart > prefixEnd ? line.left(prefixEnd + 2) + line.mid(pathStart)
                                                                : line);
        }
        return entries;
    }
    // Every record's music details, the programs it plays and its signature, joined
    // with "|", the blobs in hex, "<null>" where a value or the signature row is
    // missing: the same text from a file and from a server.
    static QStringList musicRows(catalogue::Database& database)
    {
        QSqlQuery music(database.connection());
        EXPECT_TRUE(music.exec(QStringLiteral(
            "SELECT m.\"RecordKey\", m.\"Notes\", m.\"Drums\", m.\"Polyphony\", m.\"Standard\", m.\"Lyrics\", "
            "m.\"Channels\", m.\"Details\", m.\"FileSize\", m.\"LastDate\", s.\"Signature\", s.\"FileSize\", "
            "s.\"LastDate\" FROM \"tabMusic\" m LEFT JOIN \"tabSimilarity\" s ON s.\"RecordKey\" = m.\"RecordKey\" "
            "ORDER BY m.\"RecordKey\"")));
        const auto valueAt = [&](int i) {
            const bool blob = i == 7 || i == 10;
            return music.isNull(i) ? QStringLiteral("<null>")
                : blob             ? QString::fromLatin1(music.value(i).toByteArray().toHex())
                                   : music.value(i).toString();
        };
        QStringList rows;
        while (music.next()) {
            QStringList values;
            for (int i = 0; i < 10; ++i)
                values << valueAt(i);
            QSqlQuery programs(database.connection());
            programs.prepare(QStringLiteral(
                "SELECT \"Program\" FROM \"tabMusicProgram\" WHERE \"RecordKey\" = ? ORDER BY \"Program\""));
            programs.addBindValue(music.value(0));
            EXPECT_TRUE(programs.exec());
            QStringList played;
            while (programs.next())
                played << programs.value(0).toString();
            values << played.join(QLatin1Char(','));
            for (int i = 10; i < 13; ++i)
                values << valueAt(i);
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Each value as SQL would write it (quote()), which tells an integer from a real and
    // a null from an empty text.
    static QStringList allRows(catalogue::Database& database)
    {
        QStringList quoted;
        if (test::serverCatalogueRun()) {
            // The server has no quote(): a null apart from every text, the columns typed.
            for (const catalogue::FieldDef& field : catalogue::tabData().fields)
                quoted << QStringLiteral("coalesce('=' || \"%1\"::text, 'NULL')").arg(field.name);
        } else {
            QSqlQuery columns(database.connection());
            EXPECT_TRUE(columns.exec(QStringLiteral("PRAGMA table_info(tabData)")));
            while (columns.next())
                quoted << QStringLiteral("quote(\"%1\")").arg(columns.value(1).toString());
        }
        QSqlQuery query(database.connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\", %1 FROM \"tabData\" ORDER BY \"RecordKey\"")
                                   .arg(quoted.join(QLatin1Char(',')))));
        return test::rowsOf(query);
    }

    ScanTestTree tree;
    // Listings made ahead are trusted at once (the walk still compares each folder on
    // entry), so that the workers read ahead across folders in a test's short time.
    bool trustListings = false;
    // Told of every event the walk shows, before the walk goes on.
    std::function<void(const QString& event)> duringWalk;
};

void expectSameScan(const ScanResult& expected, const ScanResult& actual, const std::string& what)
{
    EXPECT_EQ(actual.rows, expected.rows) << what;
    EXPECT_EQ(actual.fingerprints, expected.fingerprints) << what;
    EXPECT_EQ(actual.music, expected.music) << what;
    EXPECT_EQ(actual.boxes, expected.boxes) << what;
    EXPECT_EQ(actual.log, expected.log) << what;
    EXPECT_EQ(actual.events, expected.events) << what;
    EXPECT_EQ(actual.outcomes, expected.outcomes) << what;
    EXPECT_EQ(actual.found, expected.found) << what;
    EXPECT_EQ(actual.added, expected.added) << what;
    EXPECT_EQ(actual.duplicates, expected.duplicates) << what;
    EXPECT_EQ(actual.failed, expected.failed) << what;
}

TEST_F(ScanPipelineTest, AnyNumberOfWorkersGivesTheSameCatalogueLogAndMessagesAsFieldByField)
{
    hostileTree();
    const ScanResult expected = scan(kFieldByField);

    // The tree shows what it is meant to: records, refusals, failures and log entries.
    EXPECT_EQ(expected.found, 6 * 43 + 3 + 31);
    EXPECT_EQ(expected.duplicates, 31);
    EXPECT_EQ(expected.failed, 1); // the huge file (a path may have 4,096 bytes)
    EXPECT_EQ(expected.added, expected.found - expected.duplicates - expected.failed);
    EXPECT_EQ(expected.rows.size(), 31 + expected.added);
    EXPECT_EQ(expected.fingerprints.size(), expected.rows.size());
    // Every record has its details and signature, files without notes too.
    EXPECT_EQ(expected.music.size(), expected.rows.size());
    EXPECT_EQ(expected.music.filter(QStringLiteral("|<null>|<null>|<null>")).size(), 0)
        << "a record without its signature row";
    EXPECT_EQ(expected.log.size(), 6 * 3); // each text, broken and empty file
    EXPECT_EQ(expected.boxes.count(QStringLiteral("Division by zero( modSonduvex.GetBPM)")), 6);
    EXPECT_EQ(expected.boxes.size(), 6 * 4 + 1) << expected.boxes.join('\n').toStdString();

    expectSameScan(expected, scan(kOneAtATime), "one at a time");
    for (const int workers : { 1, 2, 8, maintenance::defaultWorkers() }) {
        SCOPED_TRACE(workers);
        expectSameScan(expected, scan(workers), "workers " + std::to_string(workers));
    }

    // The workers read ahead into the folders entered next.
    trustListings = true;
    for (const int workers : { 2, 8, maintenance::defaultWorkers() }) {
        SCOPED_TRACE(workers);
        const ScanResult ahead = scan(workers);
        expectSameScan(expected, ahead, "across folders, workers " + std::to_string(workers));
        EXPECT_GE(ahead.foldersReadAhead, 5);
    }
}

// The walk reaches a folder whose files were handed out ahead from its listing, after
// the folder changed: the walk lists it again, and what was read from the listing
// made ahead is forgotten.
TEST_F(ScanPipelineTest, AFolderChangedAfterItsFilesWereReadAheadIsAddedAsListedOnEntry)
{
    hostileTree();
    // Made and made again with the same date, which each record carries.
    const auto file = [&](const char* relative, const QByteArray& bytes = {}) {
        const QString name = QString::fromUtf8(relative);
        if (bytes.isEmpty())
            tree.file(name);
        else
            tree.file(name, bytes);
        QFile made(tree.path(name));
        ASSERT_TRUE(made.open(QIODevice::ReadWrite));
        ASSERT_TRUE(made.setFileTime(QDateTime(QDate(2020, 5, 4), QTime(3, 2, 1)), QFileDevice::FileModificationTime));
    };
    file("F3/gone.mid");
    struct Case
    {
        const char* name;
        const char* at; // the "found" event (the file's relative path)
        std::function<void()> change;
    };
    const Case cases[] = {
        { "lyrics and a file added", "F4/text.MID",
            [&] {
                file("F3/song05.TXT", "la la");
                file("F3/added.mid");
            } },
        { "a file removed", "F4/song30.mid", [&] { ASSERT_TRUE(QFile::remove(tree.path("F3/gone.mid"))); } },
        { "lyrics removed", "F4/text.MID", [&] { ASSERT_TRUE(QFile::remove(tree.path("F3/song07.Txt"))); } },
        // Listed by the walk on entry, before its subfolder: the change is not seen.
        { "the enclosing folder", "F2/sub/it's \"quoted\" & ünïcödé.rmi", [&] { file("F2/song05.txt", "la la"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = QStringLiteral("found ") + QString::fromUtf8(c.at) + QLatin1Char(' ');
        const auto restore = [&] {
            QFile::remove(tree.path("F3/song05.TXT"));
            QFile::remove(tree.path("F3/added.mid"));
            QFile::remove(tree.path("F2/song05.txt"));
            file("F3/gone.mid");
            file("F3/song07.Txt", "la la la");
        };
        duringWalk = [&](const QString& event) {
            if (event.startsWith(at))
                c.change();
        };
        // One worker reads each file at its turn, with its folder's listing on entry.
        trustListings = false;
        const ScanResult expected = scan(1);
        restore();
        trustListings = true;
        const ScanResult actual = scan(8);
        restore();
        expectSameScan(expected, actual, c.name);
        EXPECT_GE(actual.foldersReadAhead, 4);
    }
    duringWalk = {};
}

TEST_F(ScanPipelineTest, LyricsBesideAFileAreFoundInAnyCaseOfTheExtensionOnly)
{
    hostileTree();
    const ScanResult result = scan(8);

    for (int f = 0; f < 6; ++f) {
        const QString folder = QStringLiteral("F%1/").arg(f);
        EXPECT_TRUE(result.lyrics.value(folder + "song07.mid")) << f; // song07.Txt
        EXPECT_FALSE(result.lyrics.value(folder + "song08.mid", true)) << f; // SONG08.txt is another name
        EXPECT_FALSE(result.lyrics.value(folder + "song09.mid", true)) << f;
    }
    EXPECT_EQ(result.lyrics.size(), result.rows.size());
}

TEST_F(ScanPipelineTest, CancelWithEightOrAllWorkersStoresAPrefixOfTheWalkOrderAndReportsWhatItStored)
{
    hostileTree();
    const ScanResult full = scan(kOneAtATime);
    QStringList walkOrder;
    for (const QString& row : full.rows)
        walkOrder << row.section(QLatin1Char('|'), 0);

    // Also with the files of the folders entered next read ahead: those of a folder
    // not entered are forgotten, those of the enclosing folder (catalogued on the way
    // back up) stored.
    for (const auto& [cancelAt, across] :
        { std::pair { QStringLiteral("F5/song03.mid"), false }, std::pair { QStringLiteral("F2/song39.mid"), false },
            std::pair { QStringLiteral("F4/song39.mid"), true }, std::pair { QStringLiteral("F5/text.MID"), true },
            std::pair { QStringLiteral("F2/sub/it's \"quoted\" & ünïcödé.rmi"), true } }) {
        SCOPED_TRACE(cancelAt.toStdString());
        trustListings = false;
        const ScanResult expected = scan(kOneAtATime, cancelAt);
        for (const int workers : { 8, maintenance::defaultWorkers() }) {
            SCOPED_TRACE(workers);
            trustListings = across;
            const ScanResult actual = scan(workers, cancelAt);
            expectSameScan(expected, actual, "cancelled at " + cancelAt.toStdString());

            ASSERT_LT(actual.rows.size(), full.rows.size());
            for (qsizetype i = 0; i < actual.rows.size(); ++i)
                EXPECT_EQ(actual.rows[i].section(QLatin1Char('|'), 0), walkOrder[i]) << i;
            QStringList reportedAdded;
            for (const QString& outcome : actual.outcomes) {
                if (outcome.startsWith(QLatin1String("A ")))
                    reportedAdded << outcome.mid(2);
            }
            EXPECT_EQ(reportedAdded.size(), actual.rows.size() - 31); // all stored were reported
        }
    }
}

// The equality above holds only if the scan really stores from the forms made ahead:
// a file whose adding shows nothing has one; a file with failures or a value that
// does not fit its field has none and is stored field by field, with its boxes.
TEST_F(ScanPipelineTest, OnlyAFileThatShowsNothingIsStoredFromItsFormMadeAhead)
{
    hostileTree();
    const auto formed = [&](const char* relative) {
        return maintenance::analyseMidiFile(tree.path(QString::fromUtf8(relative)), gsDiskVolume).record.has_value();
    };
    EXPECT_TRUE(formed("F0/song01.mid"));
    EXPECT_TRUE(formed("F2/sub/it's \"quoted\" & ünïcödé.rmi"));
    EXPECT_FALSE(formed("F0/broken.mid")); // failure boxes
    EXPECT_FALSE(formed("F4/huge.mid")); // Overflow of the size field
}

} // namespace
} // namespace sdx::scan
