// The server catalogue beside the file: find in 200,000 records as Run find does it,
// opening (connect, check, main record set, MoveLast, MoveFirst, the current record), and
// a first scan of 20,000 small files as sonduvex-cli scan runs it (the walk, the
// pipeline, its batches), into each catalogue beside its 200,000 records; the scanned
// records are deleted again after each iteration, outside the time.
// Needs an empty database: SDX_BENCH_SERVER=postgresql://... (scripts/pg-test-server.sh
// start makes a local server; createdb on it). The same records go into a catalogue file
// for the file's figures.
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "midi/SmfBuilder.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "records/ConditionBuilder.h"
#include "scan/FolderListing.h"
#include "scan/ScanPipeline.h"
#include "scan/ScanRun.h"
#include "scan/WalkObserver.h"
#include "support/QuietToolkit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace sdx;
using namespace sdx::catalogue;
using sdx::records::buildFindCondition;
using sdx::records::FindExample;

namespace {

// Besides sizing the fill, this is the count serverCatalogue() compares with to decide whether the
// server's table can be reused.
constexpr int kRecords = 200000;

QString serverLocation()
{
    return qEnvironmentVariable("SDX_BENCH_SERVER");
}

// The records of bench/find.cpp.
void fill(const std::shared_ptr<Database>& db)
{
    // The loop picks a word with i % 16, so that modulus must stay equal to the number of entries
    // here.
    const char* const words[] = { "Love", "Night", "Hello", "Lonely", "Dance", "River", "Blue", "Moon", "Rock", "Jazz",
        "Summer", "Winter", "Ärger", "Dream", "Fire", "Rain" };
    BulkInsert insert(db, QStringLiteral("tabData"),
        { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Author"), QStringLiteral("LongName"),
            QStringLiteral("FileSize"), QStringLiteral("Tempo"), QStringLiteral("StyleID"),
            QStringLiteral("DiskVolume") });
    for (int i = 0; i < kRecords; ++i) {
        // Each value comes from i alone, so both catalogues get the same records. For i = 12:
        // "Ärger song 12", lyrics set, "Artist 12", /media/midi/f12/song12.mid, size 20012, tempo
        // 72, style 6.
        insert.add({ QStringLiteral("%1 song %2").arg(QString::fromUtf8(words[i % 16])).arg(i), i % 3 == 0,
            QStringLiteral("Artist %1").arg(i % 977), QStringLiteral("/media/midi/f%1/song%2.mid").arg(i % 500).arg(i),
            20000 + i % 50000, 60 + i % 140, 1 + i % 7, QStringLiteral("MIDI_CD") });
    }
    insert.commit();
}

// The catalogue is built on the first call and kept for the process. The folder is a static
// declared before the path, because the path's initialiser writes into it.
const QString& fileLocation()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(file);
        fill(Database::open(file));
        return file;
    }();
    return path;
}

// Unlike the file, the server's records outlive the run. A count of exactly 200,000 is taken as
// already filled; another count, such as 0 in a new database, empties tabData and fills it again,
// so whatever the table held before is lost.
const QString& serverCatalogue()
{
    static const QString location = [] {
        Database::createIfMissing(serverLocation());
        auto db = Database::open(serverLocation());
        QSqlQuery count(db->connection());
        // The quotes keep the mixed-case name, since PostgreSQL folds unquoted names to lower
        // case.
        if (count.exec(QStringLiteral("SELECT count(*) FROM \"tabData\"")) && count.next()
            && count.value(0).toInt() != kRecords) {
            db->execute(QStringLiteral("DELETE FROM \"tabData\""));
            fill(db);
            // Gives the server's query planner statistics for the rows just loaded, so that the
            // finds are not planned from outdated ones.
            db->execute(QStringLiteral("ANALYZE"));
        }
        return serverLocation();
    }();
    return location;
}

const QString& location(bool server)
{
    return server ? serverCatalogue() : fileLocation();
}

// The value is decoded as UTF-8 because a search text may hold an umlaut; field names are plain
// ASCII.
FindExample text(const char* field, int type, const char* value)
{
    return FindExample::textBox(QString::fromLatin1(field), type, QString::fromUtf8(value));
}

// The catalogue is built, if need be, and the base record set opened before the loop. An iteration
// therefore times building the condition, opening the filtered set and moving through it.
void runFind(benchmark::State& state, const QList<FindExample>& examples)
{
    const auto all = Recordset::open(Database::open(location(state.range(0) == 1)), QStringLiteral("tabData"));
    const QLocale german(QLocale::German, QLocale::Germany);
    int found = 0;
    for (auto _ : state) {
        all->setFilter(buildFindCondition(examples, german));
        const auto set = all->openRecordset();
        // Both flags together mean an empty set, which has no record to move to.
        if (!(set->bof() && set->eof())) {
            set->moveLast();
            set->moveFirst();
        }
        found = set->recordCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// Love and Lonely are the two of the sixteen words that begin with these letters, which makes
// 25,000 of the 200,000 titles.
void BM_FindTitlePrefix(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "lo") });
}

// The stored titles have a capital Ä, so matching this lower-case one takes case folding beyond
// ASCII.
void BM_FindTitlePrefixUmlaut(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "ä") });
}

// Tempo 120 needs i % 140 == 60, so i is even and Lonely (i % 16 == 3) drops out. With lyrics at
// each third record, i = 480, 2160, 3840 and so on remain: 119 records.
void BM_FindThreeTerms(benchmark::State& state)
{
    runFind(state,
        { text("Title", dbText, "lo"), text("Tempo", dbInteger, "120"),
            FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked) });
}

// With a wildcard in front there is no fixed prefix for an ordinary index to narrow by. The folder
// f12 holds 400 of the paths (i % 500 == 12).
void BM_FindWildcardInside(benchmark::State& state)
{
    runFind(state, { text("LongName", dbText, "*/f12/*") });
}

void BM_Open(benchmark::State& state)
{
    // Resolved before the loop, so that filling a catalogue on first use is not timed as opening.
    const QString& where = location(state.range(0) == 1);
    for (auto _ : state) {
        auto db = Database::open(where);
        auto set = Recordset::open(db, QStringLiteral("tabData"));
        set->moveLast();
        set->moveFirst();
        benchmark::DoNotOptimize(set->value(QStringLiteral("Title")));
    }
}

constexpr int kScanFiles = 20000;

// 40 folders of 500 files of about 3 KB, made once per run.
const QString& scanTree()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        for (int i = 0; i < kScanFiles; ++i) {
            // File 1234, for example, becomes f02/song01234.mid; the folder is made when its first
            // file comes up.
            const QString folder = dir.filePath(QStringLiteral("f%1").arg(i / 500, 2, 10, QLatin1Char('0')));
            if (i % 500 == 0)
                QDir().mkpath(folder);
            const test::Bytes bytes = test::typicalFile(3000, static_cast<unsigned>(i));
            QFile out(QStringLiteral("%1/song%2.mid").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
            if (!out.open(QIODevice::WriteOnly))
                std::abort();
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        }
        return dir.path();
    }();
    return root;
}

// The scan needs an observer to report to; empty callbacks keep display work out of the measured
// time.
class QuietObserver : public scan::WalkObserver
{
public:
    void walkEntersFolder(const QString&) override { }
    void walkShowsFilesLabel() override { }
    void walkListsFolder(const scan::FolderListing&) override { }
    void walkStartsFiles(int) override { }
    void walkFoundFile(const QString&, int, int) override { }
    void walkYields() override { }
};

void BM_FirstScan(benchmark::State& state)
{
    const QString& where = location(state.range(0) == 1);
    QTemporaryDir logFolder;
    setProgramFolder(logFolder.path()); // the activity log
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    gsSearchPath = scanTree();
    // The scanned records carry this volume name, and the deletion below selects by it. It must
    // differ from the MIDI_CD of the filled records, or those would be deleted too.
    gsDiskVolume = QStringLiteral("SCAN");
    scan::ScanCounts counts;
    for (auto _ : state) {
        {
            // The inner block ends the run, the record set and the database before the clock is
            // paused, so closing them counts as part of the scan.
            auto db = Database::open(where);
            auto tabData = Recordset::openForAdding(db, QStringLiteral("tabData"));
            QuietObserver observer;
            scan::ScanRun run(observer, scan::ScanRun::AddFile());
            Recordset* records = tabData.get();
            // The pipeline stores the records, hence the empty AddFile above. It gets at the
            // record set through a raw pointer, so tabData must be declared before run and thus
            // outlive it.
            run.usePipeline(std::make_unique<scan::ScanPipeline>(
                [records] { return records; }, scan::ScanPipeline::defaultWorkers()));
            run.prepare(gsSearchPath);
            run.walk();
            counts = run.counts();
        }
        state.PauseTiming();
        {
            // Without this deletion the next iteration would meet its own files again as
            // duplicates instead of adding them.
            auto db = Database::open(where);
            db->execute(QStringLiteral("DELETE FROM \"tabData\" WHERE \"DiskVolume\" = 'SCAN'"));
        }
        state.ResumeTiming();
    }
    state.counters["added"] = counts.added;
    state.counters["boxes"] = toolkit.boxes;
    // The global pointer is cleared before the local toolkit goes out of scope, and the program
    // folder before its temporary folder is removed.
    setToolkit(nullptr);
    setProgramFolder(QString());
}

} // namespace

// Argument 0: the catalogue file; 1: the server.
BENCHMARK(BM_FindTitlePrefix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTitlePrefixUmlaut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindThreeTerms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWildcardInside)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Qt's SQL drivers need an application object, so it comes before any catalogue is opened.
    QCoreApplication app(argc, argv);
    // Checked before the benchmark arguments are read, so even a run filtered to the file's
    // figures needs the variable.
    if (serverLocation().isEmpty()) {
        std::fputs("SDX_BENCH_SERVER is not set: give the location of an empty database\n", stderr);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
