// Finding duplicates: the search among 200,000 records up to the found set (groups,
// DuplicateTitle numbered, the found record set opened and counted), and the one-time
// reading of 20,000 catalogued files for their fingerprints (files/s), against an
// open-and-read of the same files on one thread in the same iteration.
#include "midi/SmfBuilder.h"
#include "support/BenchCatalogue.h"

#include "catalogue/Recordset.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/FingerprintRun.h"
#include "maintenance/WorkerThreads.h"
#include "platform/VolumeLabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

using namespace sdx;
using namespace sdx::maintenance;

namespace {

// 7,998 of the 200,000 records are twins, in pairs, by bytes and by music.
std::shared_ptr<catalogue::Database> catalogueWithTwins()
{
    // The folder is built before the database pointer, so at exit the pointer is released first
    // and the folder removed after it. Both are made on the first call only; the two benchmarks
    // that ask for them share one catalogue, and filling it stays outside their timed loops.
    static QTemporaryDir dir;
    static std::shared_ptr<catalogue::Database> db = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        bench::fillCatalogue(file, bench::kCatalogueRecords);
        auto opened = catalogue::Database::open(file);
        opened->execute(QStringLiteral("BEGIN"));
        // Integer division pairs each multiple of 50 with the key after it: 100 and 101 both give
        // 2 and so a FileSize of 1002. This must run before the insert below, which copies
        // FileSize into the fingerprint rows.
        opened->execute(QStringLiteral("UPDATE tabData SET FileSize = 1000 + RecordKey / 50 WHERE RecordKey % 50 < 2"));
        // Twins share RecordKey / 50 in both fingerprints: keys 100 and 101 get the hash ending in
        // 02 and the music value 2. The other records get their negated key as music value, so key
        // 102 gives -102, which can match neither a twin nor another record.
        opened->execute(QStringLiteral(
            "INSERT INTO tabFingerprint SELECT RecordKey, printf('%032x', CASE WHEN RecordKey % 50 < 2 THEN "
            "RecordKey / 50 ELSE RecordKey * 100 END), CASE WHEN RecordKey % 50 < 2 THEN RecordKey / 50 ELSE "
            "-RecordKey END, 100, FileSize, LastDate FROM tabData"));
        opened->execute(QStringLiteral("COMMIT"));
        return opened;
    }();
    return db;
}

// Times the whole path in each iteration: group, write the numbers, then open and count the found
// set. The database is kept between iterations and kinds, so later rounds start from records
// already numbered. Both kinds pair the same keys, hence one expected count.
void BM_FindDuplicates200k(benchmark::State& state)
{
    const auto db = catalogueWithTwins();
    const DuplicateKind kind = state.range(0) == 0 ? DuplicateKind::SameBytes : DuplicateKind::SameMusic;
    for (auto _ : state) {
        const std::vector<DuplicateGroup> groups = findDuplicateGroups(*db, kind);
        numberDuplicateTitles(*db, groups);
        auto all = catalogue::Recordset::open(db, QStringLiteral("tabData"));
        // Filter and sort are set on the full set first and take effect in the new set opened from
        // it.
        all->setFilter(kDuplicatesCondition);
        all->setSort(kDuplicatesOrder);
        auto found = all->openRecordset();
        found->moveLast();
        found->moveFirst();
        // 4,000 keys are multiples of 50 and 4,000 lie one above a multiple; less the two without
        // a partner, 7,998 remain.
        if (found->recordCount() != 7998) // keys 1 and 200,000 have no partner
            state.SkipWithError("wrong found set");
    }
    state.SetLabel(kind == DuplicateKind::SameBytes ? "same bytes" : "same music");
}

// The grouping alone: the twins among 200,000 fingerprints, before any record is written.
void BM_GroupDuplicates200k(benchmark::State& state)
{
    const auto db = catalogueWithTwins();
    const DuplicateKind kind = state.range(0) == 0 ? DuplicateKind::SameBytes : DuplicateKind::SameMusic;
    std::size_t groups = 0;
    for (auto _ : state)
        groups = findDuplicateGroups(*db, kind).size();
    // The pairs run from 50 and 51 to 199,950 and 199,951, so 7,998 twins make 3,999 groups. The
    // check sees the last iteration's result and stays out of the timing.
    if (groups != 3999)
        state.SkipWithError("wrong groups");
    state.SetLabel(kind == DuplicateKind::SameBytes ? "same bytes" : "same music");
}

// Every file is on the volume "BENCH".
class BenchLabels : public VolumeLabelSource
{
public:
    QString mountPoint(const QString&) override { return QStringLiteral("/"); }
    // Must stay equal to the DiskVolume that BM_FingerprintRun20k writes into its records.
    QString label(const QString&) override { return QStringLiteral("BENCH"); }
};

// Milliseconds to open and read every file on one thread.
double readMilliseconds(const QStringList& paths)
{
    const auto start = std::chrono::steady_clock::now();
    // With 64 KB, a file of about 30,000 bytes normally takes one read, plus one that returns 0 at
    // its end.
    std::vector<char> buffer(1 << 16);
    std::int64_t total = 0;
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // A file left out would make the baseline too short and the ratio wrong, so the program
        // stops.
        if (fd < 0)
            std::abort();
        ssize_t got;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += got;
        ::close(fd);
    }
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Writes the files and their records untimed, then times the search for records without
// fingerprints together with the reading that fills them in.
void BM_FingerprintRun20k(benchmark::State& state)
{
    constexpr int kFiles = 20000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    catalogue::Database::createEmpty(file);
    QStringList paths;
    {
        auto db = catalogue::Database::open(file);
        catalogue::BulkInsert insert(db, QStringLiteral("tabData"),
            { QStringLiteral("LongName"), QStringLiteral("FileSize"), QStringLiteral("LastDate"),
                QStringLiteral("DiskVolume") });
        for (int i = 0; i < kFiles; ++i) {
            // The 20,000 files are spread over 100 folders, 200 in each.
            const QString path = dir.filePath(QStringLiteral("f%1/song%2.mid").arg(i % 100).arg(i));
            paths << path;
            QDir().mkpath(QFileInfo(path).path());
            const test::Bytes bytes
                = test::typicalFile(static_cast<std::size_t>(state.range(0)), static_cast<unsigned>(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                state.SkipWithError("cannot write the files");
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            f.close();
            // Taken after the close, when the buffered bytes are written, so that the size is the
            // full one. LastDate gets the modification time cut to whole seconds: 12:00:00.750
            // becomes 12:00:00.
            const QFileInfo info(path);
            insert.add({ path, info.size(), QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch()),
                QStringLiteral("BENCH") });
        }
        insert.commit();
        db->close();
    }
    // 0: as many workers as the machine gives.
    const int workers = state.range(1) > 0 ? static_cast<int>(state.range(1)) : defaultWorkers();
    state.counters["workers"] = workers;
    BenchLabels labels;
    setVolumeLabels(&labels);
    const auto db = catalogue::Database::open(file);
    int read = 0;
    double readMs = 0;
    double runMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this a second iteration would find no record left to read.
        db->execute(QStringLiteral("DELETE FROM tabFingerprint"));
        readMs += readMilliseconds(paths);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<UnprintedRecord> records = recordsWithoutFingerprints(*db);
        read = readMissingFingerprints(*db, records, {}, workers).read;
        runMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["read1_ms"] = readMs / static_cast<double>(state.iterations());
    state.counters["run_ms"] = runMs / static_cast<double>(state.iterations());
    state.counters["ratio_to_read1"] = runMs / readMs;
    // The source is a local object, so its pointer must be withdrawn before the function returns.
    setVolumeLabels(nullptr);
    if (read != kFiles)
        state.SkipWithError("not every file was read");
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FindDuplicates200k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDuplicates200k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Files of about 5 KB, as a large part of real collections, and of 30 KB, a typical
// song with several tracks.
// Second argument: the workers (1: each file when its turn comes; 0: the machine's).
BENCHMARK(BM_FingerprintRun20k)
    ->Args({ 5000, 1 })
    ->Args({ 5000, 0 })
    ->Args({ 30000, 1 })
    ->Args({ 30000, 0 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
