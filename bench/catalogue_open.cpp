// Opening the main record set of a large catalogue: refresh, MoveLast, MoveFirst and
// reading the current record, as p_RefreshData does at start-up.
#include "bench/support/BenchCatalogue.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace sdx::catalogue;

namespace {

// Times three pieces of work on generated catalogues: opening the table and walking to its ends, a
// descending sort by title, and an ascending sort where some titles have accents. Two path
// functions each fill a catalogue on their first call and afterwards return the same path, and
// main calls both before the benchmarks start. The open benchmark goes through a RecordSource,
// while the sorts open a Recordset directly and derive a sorted one from it in each pass.
constexpr int kRecords = sdx::bench::kCatalogueRecords;

// The second field of statm is the number of resident pages, taken here as 4096 bytes each, so
// 25,600 pages give 100 MB. A file that cannot be opened, or a line with fewer than two fields,
// gives 0.
double currentRssMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// One catalogue for the whole run, filled in one transaction.
const QString& cataloguePath()
{
    static QTemporaryDir dir;
    // The initialiser runs on the first call only and uses dir, so dir has to be declared before
    // it.
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        sdx::bench::fillCatalogue(file, kRecords);
        return file;
    }();
    return path;
}

// The same catalogue with every fourth title in German with accented letters, so that a
// quarter of the comparisons of a sort go through the full collation.
const QString& accentedCataloguePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        sdx::bench::fillCatalogue(file, kRecords);
        auto db = Database::open(file);
        QSqlQuery query(db->connection());
        query.exec(QStringLiteral(
            "UPDATE tabData SET Title = '\u00c4rger \u00fcber ' || Title || ' in Z\u00fcrich' WHERE ID % 4 = 0"));
        db->close();
        return file;
    }();
    return path;
}

void BM_OpenMainRecordSet(benchmark::State& state)
{
    const QString& path = cataloguePath();
    const double rssBefore = currentRssMegabytes();
    double rssOpen = 0;
    for (auto _ : state) {
        // Built anew in each pass, so that its construction and its destruction are part of the
        // measured time.
        RecordSource source(QStringLiteral("dattabData"));
        source.setDatabaseName(path);
        source.setRecordSource(QStringLiteral("tabData"));
        source.refresh();
        Recordset* set = source.recordset();
        set->moveLast();
        set->moveFirst();
        benchmark::DoNotOptimize(set->value(QStringLiteral("Title")));
        if (set->recordCount() != kRecords)
            state.SkipWithError("incomplete record count");
        // Read while source still holds its open set; after the closing brace the memory could
        // already be given back.
        rssOpen = currentRssMegabytes();
    }
    state.counters["records"] = kRecords;
    state.counters["rss_open_MB"] = rssOpen;
    state.counters["rss_growth_MB"] = rssOpen - rssBefore;
    state.counters["peak_rss_MB"] = sdx::bench::peakRssMegabytes();
}
BENCHMARK(BM_OpenMainRecordSet)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state)
{
    auto db = Database::open(cataloguePath());
    auto all = Recordset::open(db, QStringLiteral("tabData"));
    // The order is set once on the unsorted set; the sets opened from it in the loop do the
    // sorting, so opening the table is not timed.
    all->setSort(QStringLiteral("[Title] DESC"));
    for (auto _ : state) {
        auto sorted = all->openRecordset();
        sorted->moveLast();
        benchmark::DoNotOptimize(sorted->value(QStringLiteral("Title")));
    }
    state.counters["peak_rss_MB"] = sdx::bench::peakRssMegabytes();
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

// Unlike BM_SortByTitle this sorts upwards, so the two times differ by more than the accents.
void BM_SortByAccentedTitle(benchmark::State& state)
{
    auto db = Database::open(accentedCataloguePath());
    auto all = Recordset::open(db, QStringLiteral("tabData"));
    all->setSort(QStringLiteral("[Title]"));
    for (auto _ : state) {
        auto sorted = all->openRecordset();
        sorted->moveLast();
        benchmark::DoNotOptimize(sorted->value(QStringLiteral("Title")));
    }
    state.counters["peak_rss_MB"] = sdx::bench::peakRssMegabytes();
}
BENCHMARK(BM_SortByAccentedTitle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    cataloguePath();
    accentedCataloguePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
