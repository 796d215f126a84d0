// Repairing and compacting a 200,000-record catalogue: the whole run of the command
// (integrity check, REINDEX, VACUUM INTO, flushes, backup and replace), with every
// record kept and with half of them deleted beforehand.
#include "catalogue/Compaction.h"
#include "bench/support/BenchCatalogue.h"
#include "catalogue/CompanionNames.h"
#include "catalogue/Database.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace sdx::catalogue;

namespace {

// Measures compactCatalogue on a fresh copy of a prepared catalogue in each pass. Two templates,
// one full and one with half its records deleted, are made once in a temporary folder that lasts
// until the program ends; the run itself works on a third file there, so the templates stay as
// they were. Preparing the copy and reading the file sizes are kept out of the timing.
constexpr int kRecords = sdx::bench::kCatalogueRecords;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The generated catalogue, once, with every second record deleted when asked. Copied
// while no connection has it open.
const QString& templateCatalogue(bool halfDeleted)
{
    // Both templates are made on the first call, whichever is asked for, and full must come first
    // because half starts as its copy.
    static const QString full = [] {
        const QString file = folder().filePath(QStringLiteral("full.mdb"));
        sdx::bench::fillCatalogue(file, kRecords);
        return file;
    }();
    static const QString half = [] {
        const QString file = folder().filePath(QStringLiteral("half.mdb"));
        QFile::copy(full, file);
        auto db = Database::open(file);
        db->execute(QStringLiteral("DELETE FROM tabData WHERE RecordKey % 2 = 0"));
        db->close();
        return file;
    }();
    return halfDeleted ? half : full;
}

// A fresh QFileInfo is built for each call, so the size read after compacting is not one cached
// before it. A file that does not exist counts as 0.
double megabytes(const QString& path)
{
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void BM_CompactCatalogue(benchmark::State& state)
{
    const bool halfDeleted = state.range(0) != 0;
    const QString& source = templateCatalogue(halfDeleted);
    const CompanionNames names = companionNames(folder().filePath(QStringLiteral("Sonduvex.mdb")));
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so the file left by the previous pass has to go first.
        QFile::remove(names.catalogue);
        if (!QFile::copy(source, names.catalogue))
            state.SkipWithError("could not copy the catalogue");
        before = megabytes(names.catalogue);
        state.ResumeTiming();
        try {
            compactCatalogue(names);
        } catch (const sdx::AppError& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.PauseTiming();
        after = megabytes(names.catalogue);
        state.ResumeTiming();
    }
    state.counters["records"] = halfDeleted ? kRecords / 2 : kRecords;
    state.counters["size_before_MB"] = before;
    state.counters["size_after_MB"] = after;
    state.counters["peak_rss_MB"] = sdx::bench::peakRssMegabytes();
}
BENCHMARK(BM_CompactCatalogue)->ArgName("half_deleted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
