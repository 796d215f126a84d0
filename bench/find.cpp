// Find on a catalogue of 200,000 records, as Run find does it: the condition built from
// the examples, the window's set filtered into a new set, MoveLast and MoveFirst for
// the record count.
//
// Against the store: a number example (Tempo 120) and a date example on a catalogue of
// 1,000,000 records, each beside the very query the find runs (its keys in its order)
// stepped through the SQLite C API as the sqlite3 shell would run it, both in each
// iteration and given as their ratio.
#include "bench/support/BenchCatalogue.h"
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "catalogue/SqliteHandle.h"
#include "records/ConditionBuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace sdx::catalogue;
using sdx::records::buildFindCondition;
using sdx::records::FindExample;

namespace {

// Times four searches over one generated catalogue, which the first call of catalogueDatabase
// fills and keeps open for the rest. Each benchmark only states its examples; runFind turns them
// into a condition, opens the filtered set and counts it in every pass. Row values follow from the
// row number, so the number of hits can be worked out and compared with the found counter.
constexpr int kRecords = 200000;

// Titles begin with one of these words, so a prefix finds about one record in 16.
const char* const kWords[] = { "Love", "Night", "Hello", "Lonely", "Dance", "River", "Blue", "Moon", "Rock", "Jazz",
    "Summer", "Winter", "Ärger", "Dream", "Fire", "Rain" };

std::shared_ptr<Database> catalogueDatabase()
{
    static QTemporaryDir dir;
    static std::shared_ptr<Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(file);
        auto opened = Database::open(file);
        // One transaction through the store's connection.
        BulkInsert insert(opened, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Author"), QStringLiteral("LongName"),
                QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"),
                QStringLiteral("StyleID"), QStringLiteral("DiskVolume") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < kRecords; ++i) {
            // Row 3 becomes "Lonely song 3" with lyrics, by Artist 3, in folder f3, with tempo 63
            // and style 4.
            insert.add({ QStringLiteral("%1 song %2").arg(QString::fromUtf8(kWords[i % 16])).arg(i), i % 3 == 0,
                QStringLiteral("Artist %1").arg(i % 977),
                QStringLiteral("/media/midi/f%1/song%2.mid").arg(i % 500).arg(i), 20000 + i % 50000,
                base.addSecs(i * 61LL), 60 + i % 140, 1 + i % 7, QStringLiteral("MIDI_CD") });
        }
        insert.commit();
        return opened;
    }();
    return db;
}

FindExample text(const char* field, int type, const char* value)
{
    return FindExample::textBox(QString::fromLatin1(field), type, QString::fromUtf8(value));
}

void runFind(benchmark::State& state, const QList<FindExample>& examples)
{
    const auto all = Recordset::open(catalogueDatabase(), QStringLiteral("tabData"));
    const QLocale german(QLocale::German, QLocale::Germany);
    int found = 0;
    for (auto _ : state) {
        all->setFilter(buildFindCondition(examples, german));
        const auto set = all->openRecordset();
        // In an empty set both bof and eof are true and there is no record to move to.
        if (!(set->bof() && set->eof())) {
            set->moveLast();
            set->moveFirst();
        }
        found = set->recordCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}

// Love and Lonely both begin with these letters when case is ignored, two words of sixteen, so
// 25,000 records.
void BM_FindTitlePrefix(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "lo") });
}

void BM_FindTitlePrefixUmlaut(benchmark::State& state)
{
    runFind(state, { text("Title", dbText, "ä") });
}

// Row 480 meets all three terms: 480 % 16 = 0 gives Love, 60 + 480 % 140 = 120, and 480 % 3 = 0
// sets Lyrics. The pattern repeats every 1,680 rows, which makes 119 records.
void BM_FindThreeTerms(benchmark::State& state)
{
    runFind(state,
        { text("Title", dbText, "lo"), text("Tempo", dbInteger, "120"),
            FindExample::checkBox(QStringLiteral("Lyrics"), Qt::Checked) });
}

// Only folder f12 fits between the slashes, not f112, so every 500th row is found, 400 in all. The
// leading star leaves no fixed beginning to search by.
void BM_FindWildcardInside(benchmark::State& state)
{
    runFind(state, { text("LongName", dbText, "*/f12/*") });
}

constexpr int kLargeRecords = 1000000;

std::shared_ptr<Database> largeCatalogue()
{
    static QTemporaryDir dir;
    static std::shared_ptr<Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        sdx::bench::fillCatalogue(file, kLargeRecords);
        return Database::open(file);
    }();
    return db;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The keys the query finds, in its order, as the shell steps through its rows.
std::vector<qint64> storeKeys(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    std::vector<qint64> keys;
    while (sqlite3_step(statement) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return keys;
}

// The find of one example on the large catalogue against its query in the store alone.
void findAgainstStore(benchmark::State& state, const FindExample& example, const char* sql)
{
    const auto db = largeCatalogue();
    // The window's set of all records is open before the find, as in find mode.
    const auto all = Recordset::open(db, QStringLiteral("tabData"));
    sqlite3* handle = sqliteHandle(db->connection());
    const QLocale german(QLocale::German, QLocale::Germany);
    int found = 0;
    std::size_t storeFound = 0;
    double findMs = 0;
    double storeMs = 0;
    for (auto _ : state) {
        findMs += millisecondsOf([&] {
            all->setFilter(buildFindCondition({ example }, german));
            const auto set = all->openRecordset();
            if (!(set->bof() && set->eof())) {
                set->moveLast();
                set->moveFirst();
            }
            found = set->recordCount();
        });
        storeMs += millisecondsOf([&] { storeFound = storeKeys(handle, sql).size(); });
    }
    if (static_cast<std::size_t>(found) != storeFound || found == 0)
        state.SkipWithError("the find and the store's query found different records");
    const auto n = static_cast<double>(state.iterations());
    state.counters["records"] = kLargeRecords;
    state.counters["found"] = found;
    state.counters["find_ms"] = findMs / n;
    state.counters["store_ms"] = storeMs / n;
    state.counters["ratio"] = findMs / storeMs;
    state.counters["ns/record outside"] = (findMs - storeMs) / n * 1e6 / kLargeRecords;
}

void BM_FindTempoAgainstStore(benchmark::State& state)
{
    findAgainstStore(state, text("Tempo", dbInteger, "120"),
        "SELECT \"RecordKey\" FROM \"tabData\" WHERE \"Tempo\" = 120 ORDER BY \"RecordKey\"");
}

void BM_FindDateAgainstStore(benchmark::State& state)
{
    // 1.3.1998 12:00 is the first record's LastDate (35,855.5 as a date number).
    findAgainstStore(state, text("LastDate", dbDate, "01.03.1998 12:00:00"),
        "SELECT \"RecordKey\" FROM \"tabData\" WHERE \"LastDate\" = 35855.5 ORDER BY \"RecordKey\"");
}

} // namespace

BENCHMARK(BM_FindTitlePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTitlePrefixUmlaut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindThreeTerms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWildcardInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTempoAgainstStore)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_FindDateAgainstStore)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
