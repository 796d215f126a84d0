// The update run over 20,000 found records and the compare run over 200,000, each
// record with a file of its own in the page cache, run by the run classes the windows
// and sonduvex-cli use. Reported as records per second, beside the time to merely
// read (update) or look up (compare) the same files. The speed-up of the update run
// with 8 and with as many workers as the machine gives over one worker is measured in
// one run, both in each iteration: for the usual update, which finds every file as the
// catalogue has it, and for one after every file has changed.
#include "bench/support/QuietToolkit.h"
#include "midi/SmfBuilder.h"

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/CompareRun.h"
#include "maintenance/FileExists.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/UpdateRun.h"
#include "maintenance/WorkerThreads.h"
#include "platform/Globals.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace sdx;

namespace {

constexpr int kUpdateRecords = 20000;
constexpr int kCompareRecords = 200000;

class NoWindow : public maintenance::RunObserver
{
public:
    void runStarts(int) override { }
    void runProgress(int) override { }
    void runYields() override { }
    void runFinishes() override { }
};

// RECORDS files in folders of 500 (small typical MIDI files for the update, empty
// ones for the compare, where only their presence counts) and a catalogue with one
// record for each, all in one temporary folder that is also the program folder.
struct Fixture
{
    QTemporaryDir dir;
    QStringList paths;
    QString cataloguePath;

    Fixture(int records, bool midiContents)
    {
        const test::Bytes typical = test::typicalFile(12000, 7);
        for (int i = 0; i < records; ++i) {
            const QString folder = dir.filePath(QStringLiteral("f%1").arg(i / 500));
            if (i % 500 == 0)
                QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/song%1.mid").arg(i);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            if (midiContents)
                f.write(reinterpret_cast<const char*>(typical.data()), static_cast<qint64>(typical.size()));
            paths << path;
        }
        cataloguePath = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        catalogue::Database::createEmpty(cataloguePath);
        auto db = catalogue::Database::open(cataloguePath);
        catalogue::BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("Title"), QStringLiteral("LongName"), QStringLiteral("DiskVolume"),
                QStringLiteral("Tempo") });
        for (int i = 0; i < records; ++i)
            insert.add({ QStringLiteral("Song %1").arg(i), paths[i], QStringLiteral("BENCH"), 1 });
        insert.commit();
        db->close();
        setProgramFolder(dir.path());
        // Into the page cache.
        for (const QString& path : paths)
            maintenance::readMidiFile(path);
    }
    ~Fixture() { setProgramFolder(QString()); }
};

Fixture& updateFixture()
{
    static Fixture fixture(kUpdateRecords, true);
    return fixture;
}

Fixture& compareFixture()
{
    static Fixture fixture(kCompareRecords, false);
    return fixture;
}

// The found set as find mode leaves it: counted, the first record current.
std::unique_ptr<catalogue::Recordset> foundSet(const Fixture& fixture)
{
    auto set = catalogue::Recordset::open(catalogue::Database::open(fixture.cataloguePath), QStringLiteral("tabData"));
    set->moveLast();
    set->moveFirst();
    return set;
}

template <class Run>
void runOver(benchmark::State& state, Fixture& fixture, void (Run::*start)(),
    const std::function<void(Run&)>& configure = {}, const std::function<void(const Run&)>& done = {})
{
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    std::int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = foundSet(fixture);
        NoWindow window;
        Run run([&set] { return set.get(); }, window);
        if (configure)
            configure(run);
        state.ResumeTiming();
        (run.*start)();
        records += run.counts().done;
        state.PauseTiming();
        if (done)
            done(run);
        if (!run.counts().completed() || run.counts().missing != 0)
            state.SkipWithError("the run did not handle every record");
        set.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["boxes"] = toolkit.boxes;
    setToolkit(nullptr);
}

// Argument: the threads that read the files ahead (1: each file read as its record
// is reached).
void BM_UpdateRun(benchmark::State& state)
{
    const auto workers = static_cast<int>(state.range(0));
    int readAhead = 0;
    runOver<maintenance::UpdateRun>(
        state, updateFixture(), &maintenance::UpdateRun::UpdateMidi_Init,
        [workers](maintenance::UpdateRun& run) { run.setWorkers(workers); },
        [&readAhead](const maintenance::UpdateRun& run) { readAhead = run.recordsReadAhead(); });
    state.counters["read ahead"] = readAhead;
}

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One update run over the update fixture with so many workers, in milliseconds; the
// CPU time of the run's own thread, which writes every record, is added to *ownerCpuMs.
double updateMilliseconds(int workers, double* ownerCpuMs = nullptr)
{
    auto set = foundSet(updateFixture());
    NoWindow window;
    maintenance::UpdateRun run([&set] { return set.get(); }, window);
    run.setWorkers(workers);
    const double cpuBefore = threadCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    run.UpdateMidi_Init();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (ownerCpuMs)
        *ownerCpuMs += threadCpuMilliseconds() - cpuBefore;
    if (!run.counts().completed() || run.counts().missing != 0)
        std::abort();
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Gives every file of the update fixture a new last-change time, so that the next
// update rewrites every record and all of its rows.
void touchUpdateFiles()
{
    static std::time_t next = 1600000000;
    next += 60;
    const timespec times[2] = { { next, 0 }, { next, 0 } };
    for (const QString& path : updateFixture().paths) {
        if (::utimensat(AT_FDCWD, platform::encodePath(path).constData(), times, 0) != 0)
            std::abort();
    }
}

// Arguments: the workers (0: as many as the machine gives) against one, in each
// iteration; and 1 when every file has changed before each run (otherwise the files are
// as the run before left the catalogue: the usual update, which finds nothing changed).
void BM_UpdateRunSpeedUp(benchmark::State& state)
{
    const int workers = state.range(0) > 0 ? static_cast<int>(state.range(0)) : maintenance::defaultWorkers();
    const bool changed = state.range(1) != 0;
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    double oneMs = 0;
    double manyMs = 0;
    double ownerCpuMs = 0;
    updateMilliseconds(workers); // the catalogue as an update leaves it, for both runs alike
    for (auto _ : state) {
        if (changed)
            touchUpdateFiles();
        oneMs += updateMilliseconds(1);
        if (changed)
            touchUpdateFiles();
        manyMs += updateMilliseconds(workers, &ownerCpuMs);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["workers"] = workers;
    state.counters["changed"] = changed ? 1 : 0;
    state.counters["cores"] = maintenance::machineCores();
    state.counters["one_ms"] = oneMs / n;
    state.counters["many_ms"] = manyMs / n;
    state.counters["speed-up"] = oneMs / manyMs;
    // The run's own thread bounds the speed-up however many workers read ahead: the
    // one-worker time per record over this is the most the workers can give.
    state.counters["owner_cpu_us/record"] = ownerCpuMs * 1e3 / n / kUpdateRecords;
    state.counters["one_us/record"] = oneMs * 1e3 / n / kUpdateRecords;
    state.counters["records/s"] = kUpdateRecords * n / (manyMs / 1e3);
    state.counters["boxes"] = toolkit.boxes;
    setToolkit(nullptr);
}

void BM_CompareRun(benchmark::State& state)
{
    runOver<maintenance::CompareRun>(state, compareFixture(), &maintenance::CompareRun::UpdCompare_Init);
}

// The floor of the update: reading the same files, nothing else.
void BM_ReadFilesOnly(benchmark::State& state)
{
    const Fixture& fixture = updateFixture();
    std::int64_t files = 0;
    for (auto _ : state) {
        for (const QString& path : fixture.paths) {
            benchmark::DoNotOptimize(maintenance::readMidiFile(path));
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// The floor of the compare: one stat of each file.
void BM_StatFilesOnly(benchmark::State& state)
{
    const Fixture& fixture = compareFixture();
    std::vector<QByteArray> native;
    for (const QString& path : fixture.paths)
        native.push_back(platform::encodePath(path));
    std::int64_t files = 0;
    for (auto _ : state) {
        for (const QByteArray& path : native) {
            struct stat info
            {
            };
            benchmark::DoNotOptimize(::stat(path.constData(), &info));
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

// fFileExists as the compare calls it, from the shown path.
void BM_FileExistsOnly(benchmark::State& state)
{
    const Fixture& fixture = compareFixture();
    std::int64_t files = 0;
    for (auto _ : state) {
        for (const QString& path : fixture.paths) {
            benchmark::DoNotOptimize(maintenance::fFileExists(path));
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ReadFilesOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UpdateRun)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(maintenance::defaultWorkers())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UpdateRunSpeedUp)
    ->Args({ 8, 0 })
    ->Args({ 0, 0 })
    ->Args({ 8, 1 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_StatFilesOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FileExistsOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CompareRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
