// Opening the main record set of a large catalogue: refresh, MoveLast, MoveFirst and
// reading the current record, as p_RefreshData does at start-up.
#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

using namespace sdx::catalogue;

namespace {

constexpr int kRecords = 200000;

double peakRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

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
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(file);
        auto db = Database::open(file);
        BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("Lyrics"), QStringLiteral("Author"), QStringLiteral("LongName"),
                QStringLiteral("FileSize"), QStringLiteral("LastDate"), QStringLiteral("Tempo"),
                QStringLiteral("Length"), QStringLiteral("NumberOfTracks"), QStringLiteral("MidiFormat"),
                QStringLiteral("KeySign"), QStringLiteral("TimeSign"), QStringLiteral("LengthTime"),
                QStringLiteral("CopyrightNotice"), QStringLiteral("DiskVolume") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < kRecords; ++i) {
            insert.add({ QStringLiteral("Song number %1").arg(i), i % 3 == 0, QStringLiteral("Artist %1").arg(i % 977),
                QStringLiteral("/media/midi/folder%1/song%2.mid").arg(i % 500).arg(i), 20000 + i % 50000,
                base.addSecs(i * 61LL), 60 + i % 140, 96000 + i, 1 + i % 16, i % 2, QStringLiteral("C major"),
                QStringLiteral("4/4"), QTime(0, i % 10, i % 60), QStringLiteral("(c) 1998 Somebody"),
                QStringLiteral("MIDI_CD") });
        }
        insert.commit();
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
        rssOpen = currentRssMegabytes();
    }
    state.counters["records"] = kRecords;
    state.counters["rss_open_MB"] = rssOpen;
    state.counters["rss_growth_MB"] = rssOpen - rssBefore;
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_OpenMainRecordSet)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state)
{
    auto db = Database::open(cataloguePath());
    auto all = Recordset::open(db, QStringLiteral("tabData"));
    all->setSort(QStringLiteral("[Title] DESC"));
    for (auto _ : state) {
        auto sorted = all->openRecordset();
        sorted->moveLast();
        benchmark::DoNotOptimize(sorted->value(QStringLiteral("Title")));
    }
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    cataloguePath();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
