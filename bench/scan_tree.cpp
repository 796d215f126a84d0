// The folder scan over a collection of 20,000 MIDI files of typical sizes (40 artists
// x 10 albums x 50 songs, a lyrics file beside every tenth song), with a warm page
// cache: the command-line path (ScanRun, as sonduvex-cli runs it) and the window path
// (frmWinSeek's "&Search", offscreen, with the Qt toolkit's event handling between
// files), each into an empty catalogue and again over the filled one (all duplicates).
//
// For the share of each stage: the bare reading of the same files (the physical
// floor), the walk alone (listing, no file opened), and reading plus analysis without
// the store. Peak memory is the resident high-water mark of each benchmark alone
// (reset before it through /proc/self/clear_refs).
//
// The pipeline: the first scan with 1, 2, 4 and 8 workers against the bare reading of
// the same files, both measured in each iteration and given as their ratio; and 1,000
// new files added into a catalogue of 200,000 records against into an empty one, both
// measured in each iteration.
//
// Against the disk: the first scan with 8 and with as many workers as the machine gives
// against an open-and-read of the same files on 8 threads, warm and cold (the tree's
// pages dropped with posix_fadvise(POSIX_FADV_DONTNEED) on each file before each of
// the two; folders and inodes stay cached, so cold means the files' contents only).
//
// The tree is generated once into the temporary folder and kept for later runs; its
// size is SDX_BENCH_SCAN_FILES (default 20,000, in albums of 50 songs).
#include "midi/SmfBuilder.h"

#include "catalogue/BulkInsert.h"
#include "catalogue/Database.h"
#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiRecordValues.h"
#include "maintenance/TrappedSink.h"
#include "maintenance/WorkerThreads.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/QtToolkit.h"
#include "scan/FolderListing.h"
#include "scan/ScanPipeline.h"
#include "scan/ScanRun.h"
#include "scan/WalkObserver.h"
#include "scan/ui/frmWinSeek.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace sdx;

namespace {

constexpr int kAlbums = 10;
constexpr int kSongs = 50;

// Artists of 10 albums of 50 songs: as many as SDX_BENCH_SCAN_FILES asks for.
int artists()
{
    static const int count = [] {
        bool number = false;
        const int files = qEnvironmentVariableIntValue("SDX_BENCH_SCAN_FILES", &number);
        return number && files > 0 ? std::max(1, (files + kAlbums * kSongs - 1) / (kAlbums * kSongs)) : 40;
    }();
    return count;
}

int fileCount()
{
    return artists() * kAlbums * kSongs;
}

QString treeRoot()
{
    // The tree of 20,000 keeps its earlier name, so that existing copies are used.
    return QDir::tempPath() + QStringLiteral("/sdx-bench-scan-tree-v1")
        + (artists() == 40 ? QString() : QStringLiteral("-%1").arg(fileCount()));
}

// Every song path, and the tree on disk (made on first use).
const QStringList& songPaths()
{
    static const QStringList paths = [] {
        const QString root = treeRoot();
        const bool made = QFile::exists(root + QStringLiteral("/.complete"));
        std::mt19937 random(2026);
        // Sizes around a median of 24 KB, most between 8 and 70 KB.
        std::lognormal_distribution<double> size(std::log(24000.0), 0.55);
        QStringList list;
        for (int a = 0; a < artists(); ++a) {
            for (int b = 0; b < kAlbums; ++b) {
                const QString album
                    = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(a, 2, 10, QLatin1Char('0')).arg(b);
                if (!made)
                    QDir().mkpath(album);
                for (int s = 0; s < kSongs; ++s) {
                    const QString path = QStringLiteral("%1/%2 Song.%3")
                                             .arg(album)
                                             .arg(s, 2, 10, QLatin1Char('0'))
                                             .arg(s % 7 ? "mid" : "MID");
                    list << path;
                    const double bytes = std::clamp(size(random), 3000.0, 150000.0);
                    if (made)
                        continue;
                    const test::Bytes file
                        = test::typicalFile(static_cast<std::size_t>(bytes), static_cast<unsigned>(list.size()));
                    QFile out(path);
                    if (!out.open(QIODevice::WriteOnly))
                        std::abort();
                    out.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
                    if (s % 10 == 0) {
                        QFile lyrics(path.left(path.size() - 3) + QStringLiteral("TXT"));
                        if (lyrics.open(QIODevice::WriteOnly))
                            lyrics.write("la la la\n");
                    }
                }
            }
        }
        QFile marker(root + QStringLiteral("/.complete"));
        if (!made && !marker.open(QIODevice::WriteOnly))
            std::abort();
        return list;
    }();
    return paths;
}

// Bytes read by a plain open/read/close of every song.
std::int64_t readEverySong()
{
    static char buffer[1 << 16];
    std::int64_t total = 0;
    for (const QString& path : songPaths()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            std::abort();
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            total += got;
        ::close(fd);
    }
    return total;
}

// The same, on `threads` threads taking the songs in turn.
std::int64_t readEverySong(int threads)
{
    const QStringList& paths = songPaths();
    std::atomic<qsizetype> next { 0 };
    std::atomic<std::int64_t> total { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            std::vector<char> buffer(1 << 16);
            std::int64_t mine = 0;
            for (qsizetype i = next++; i < paths.size(); i = next++) {
                const int fd = ::open(QFile::encodeName(paths[i]).constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    std::abort();
                ssize_t got;
                while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
                    mine += got;
                ::close(fd);
            }
            total += mine;
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    return total;
}

// Drops the songs' and lyrics' pages from the page cache (written back first, as only
// clean pages can be dropped).
void dropTreeCache()
{
    for (const QString& song : songPaths()) {
        for (const QString& path : { song, song.left(song.size() - 3) + QStringLiteral("TXT") }) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The Qt toolkit, whose doEvents hands events to Qt as in the program; a box would be
// modal, so boxes are only counted (none is expected).
class BenchToolkit : public QtToolkit
{
public:
    int boxes = 0;
    int msgBox(const QString& text, int, const QString&) override
    {
        if (boxes++ == 0)
            std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        return 1;
    }
};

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

class BenchHost : public catalogue::MainHost
{
public:
    explicit BenchHost(const QString& catalogue)
        : m_source(QStringLiteral("dattabData"))
    {
        m_source.setDatabaseName(catalogue);
        m_source.setRecordSource(QStringLiteral("tabData"));
        m_source.refresh();
    }
    QWidget* mainWindow() override { return &m_window; }
    catalogue::RecordSource& dattabData() override { return m_source; }
    void setBusy(bool busy) override { gbBusy = busy; }
    void p_RefreshData() override { m_source.refresh(); }
    void p_CheckDataForm() override { }

private:
    catalogue::RecordSource m_source;
    QWidget m_window;
};

// A catalogue in a temporary folder, also the program folder (the activity log).
struct BenchCatalogue
{
    BenchCatalogue()
    {
        setProgramFolder(dir.path());
        catalogue::Database::createEmpty(path());
    }
    ~BenchCatalogue() { setProgramFolder(QString()); }
    QString path() const { return dir.filePath(QStringLiteral("Sonduvex.mdb")); }
    QTemporaryDir dir;
};

void prepareRun(BenchToolkit& toolkit)
{
    setToolkit(&toolkit);
    songPaths();
    readEverySong(); // warm page cache
    gsSearchPath = treeRoot();
    gsDiskVolume = QStringLiteral("BENCH");
    resetPeakMemory();
}

void report(benchmark::State& state, const scan::ScanCounts& counts, const BenchToolkit& toolkit)
{
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(counts.found) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["found"] = counts.found;
    state.counters["added"] = counts.added;
    state.counters["duplicates"] = counts.duplicates;
    state.counters["boxes"] = toolkit.boxes;
    state.counters["peak_MB"] = peakMemoryMB();
    setToolkit(nullptr);
}

// --- the stages -------------------------------------------------------------------

void BM_ReadFloor(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    std::int64_t bytes = 0;
    for (auto _ : state)
        bytes += readEverySong();
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(fileCount()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
    setToolkit(nullptr);
}

void BM_WalkOnly(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    QuietObserver observer;
    scan::ScanCounts counts;
    for (auto _ : state) {
        scan::ScanRun run(observer, [](const QString&) { return maintenance::AddOutcome::Added; });
        run.prepare(gsSearchPath);
        run.walk();
        counts = run.counts();
    }
    report(state, counts, toolkit);
}

void BM_ReadAndAnalyse(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    for (auto _ : state) {
        for (const QString& path : songPaths()) {
            const maintenance::MidiFileRead file = maintenance::readMidiFile(path);
            maintenance::TrappedSink sink;
            maintenance::MidiRecordValues values(file, sink);
            values.setNewRecordFields(
                path, gsDiskVolume, [](const QString&, const QVariant& value) { benchmark::DoNotOptimize(value); });
        }
    }
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(fileCount()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
    setToolkit(nullptr);
}

// --- the command-line path ----------------------------------------------------------

// CPU time of the calling thread (the owner thread of the scan), in milliseconds.
double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The stages of one scan of the command-line path, in milliseconds.
struct ScanStages
{
    double openMs = 0; // opening the catalogue and the record set
    double walkMs = 0; // the walk, adding the files
    double closeMs = 0; // closing (the last commit's checkpoint)
    double ownerCpuMs = 0; // CPU time of the walk's own thread over all three
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// workers 0: one file at a time through OpenFileForMidiInfo (a commit per record).
scan::ScanCounts cliScan(const QString& cataloguePath, int workers = scan::ScanPipeline::defaultWorkers(),
    const QString& searchFolder = gsSearchPath, ScanStages* stages = nullptr, int cacheKiB = 0,
    bool adviseReadAhead = true)
{
    const double cpuBefore = threadCpuMilliseconds();
    auto start = std::chrono::steady_clock::now();
    auto database = catalogue::Database::open(cataloguePath);
    if (cacheKiB > 0) // SQLite's page cache for this connection instead of its default 2 MB
        database->execute(QStringLiteral("PRAGMA cache_size=-%1").arg(cacheKiB));
    // As sonduvex-cli opens it; today's one-at-a-time path with the full record set.
    auto tabData = workers == 0 ? catalogue::Recordset::open(database, QStringLiteral("tabData"))
                                : catalogue::Recordset::openForAdding(database, QStringLiteral("tabData"));
    if (stages) {
        stages->openMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
    }
    scan::ScanCounts counts;
    {
        QuietObserver observer;
        scan::ScanRun run(observer, workers == 0 ? scan::ScanRun::addingTo(*tabData) : scan::ScanRun::AddFile());
        catalogue::Recordset* records = tabData.get();
        if (workers > 0) {
            auto pipeline = std::make_unique<scan::ScanPipeline>([records] { return records; }, workers);
            pipeline->setAdviseReadAhead(adviseReadAhead);
            run.usePipeline(std::move(pipeline));
        }
        run.prepare(searchFolder);
        run.walk();
        counts = run.counts();
    }
    if (stages) {
        stages->walkMs += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
    }
    tabData.reset();
    database.reset();
    if (stages) {
        stages->closeMs += millisecondsSince(start);
        stages->ownerCpuMs += threadCpuMilliseconds() - cpuBefore;
    }
    return counts;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// First scan into an empty catalogue against reading the same files, per iteration.
void BM_FirstScanToReadRatio(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    const int workers = static_cast<int>(state.range(0));
    scan::ScanCounts counts;
    double readMs = 0;
    double scanMs = 0;
    ScanStages stages;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<BenchCatalogue>();
        state.ResumeTiming();
        readMs += millisecondsOf([] { benchmark::DoNotOptimize(readEverySong()); });
        scanMs += millisecondsOf([&] { counts = cliScan(catalogue->path(), workers, gsSearchPath, &stages); });
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["scan_ms"] = scanMs / n;
    state.counters["ratio"] = scanMs / readMs;
    // The walk's own thread: it stores every record, so it bounds the scan however
    // many workers read ahead.
    state.counters["owner_cpu_us/file"] = stages.ownerCpuMs * 1e3 / n / fileCount();
    // Where the scan's time goes besides the walk: opening, and closing (the checkpoint).
    state.counters["open_ms"] = stages.openMs / n;
    state.counters["walk_ms"] = stages.walkMs / n;
    state.counters["close_ms"] = stages.closeMs / n;
    report(state, counts, toolkit);
}

// The first scan with state.range(0) workers (0: as many as the machine gives) against
// an open-and-read of the same files on 8 threads, warm or cold (state.range(1)), with
// the files a round of the workers ahead advised to the kernel or not (state.range(2)).
void BM_FirstScanToEightThreadRead(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    const int workers = state.range(0) > 0 ? static_cast<int>(state.range(0)) : maintenance::defaultWorkers();
    const bool cold = state.range(1) != 0;
    const bool advise = state.range(2) != 0;
    scan::ScanCounts counts;
    double read1Ms = 0;
    double read8Ms = 0;
    double scanMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<BenchCatalogue>();
        if (cold)
            dropTreeCache();
        state.ResumeTiming();
        read8Ms += millisecondsOf([] { benchmark::DoNotOptimize(readEverySong(8)); });
        state.PauseTiming();
        if (cold)
            dropTreeCache();
        state.ResumeTiming();
        scanMs
            += millisecondsOf([&] { counts = cliScan(catalogue->path(), workers, gsSearchPath, nullptr, 0, advise); });
        state.PauseTiming();
        if (cold)
            dropTreeCache();
        state.ResumeTiming();
        read1Ms += millisecondsOf([] { benchmark::DoNotOptimize(readEverySong()); });
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["workers"] = workers;
    state.counters["cores"] = maintenance::machineCores();
    state.counters["read1_ms"] = read1Ms / n;
    state.counters["read8_ms"] = read8Ms / n;
    state.counters["scan_ms"] = scanMs / n;
    state.counters["ratio"] = scanMs / read8Ms;
    state.counters["ratio_to_read1"] = scanMs / read1Ms;
    state.SetLabel(std::string(cold ? "cold" : "warm") + (advise ? "" : ", no read-ahead advice"));
    report(state, counts, toolkit);
}

// --- a large catalogue ----------------------------------------------------------------

constexpr int kLargeRecords = 200000;
constexpr int kNewFiles = 1000;

// 1,000 files of the tree copied into a tree of their own (20 albums).
QString newFilesRoot()
{
    static const QString root = [] {
        const QString folder = QDir::tempPath() + QStringLiteral("/sdx-bench-scan-new-v1");
        if (!QFile::exists(folder + QStringLiteral("/.complete"))) {
            for (int i = 0; i < kNewFiles; ++i) {
                const QString album
                    = QStringLiteral("%1/Album %2").arg(folder).arg(i / kSongs, 2, 10, QLatin1Char('0'));
                QDir().mkpath(album);
                QFile::copy(songPaths()[i], QStringLiteral("%1/%2 Song.mid").arg(album).arg(i % kSongs));
            }
            QFile marker(folder + QStringLiteral("/.complete"));
            if (!marker.open(QIODevice::WriteOnly))
                std::abort();
        }
        return folder;
    }();
    return root;
}

// A catalogue of 200,000 records of another volume's paths with their fingerprints,
// made once; each scan gets a copy.
QString largeCatalogueTemplate()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Large.mdb"));
        catalogue::Database::createEmpty(file);
        auto database = catalogue::Database::open(file);
        catalogue::BulkInsert insert(database, QStringLiteral("tabData"),
            { QStringLiteral("LongName"), QStringLiteral("DiskVolume"), QStringLiteral("FileSize"),
                QStringLiteral("LastDate"), QStringLiteral("Tempo"), QStringLiteral("Length"),
                QStringLiteral("NumberOfTracks"), QStringLiteral("MidiFormat"), QStringLiteral("KeySign"),
                QStringLiteral("TimeSign"), QStringLiteral("Lyrics") });
        const QDateTime base(QDate(1998, 3, 1), QTime(12, 0));
        for (int i = 0; i < kLargeRecords; ++i) {
            insert.add({ QStringLiteral("/media/midi/Artist %1/Album %2/%3 Song %4.mid")
                             .arg(i / 500, 3, 10, QLatin1Char('0'))
                             .arg(i / 50 % 10)
                             .arg(i % 50, 2, 10, QLatin1Char('0'))
                             .arg(i),
                i % 3 ? QStringLiteral("BENCH") : QStringLiteral("MIDI_CD"), 20000 + i % 50000, base.addSecs(i * 61LL),
                120, 3840 + i % 1000, 1 + i % 16, 1, QStringLiteral("C"), QStringLiteral("4/4"), i % 10 == 0 });
        }
        insert.commit();
        // Every record has its fingerprints, as a scan leaves them: random hashes, as
        // scattered as a real catalogue's.
        database->execute(QStringLiteral(
            "INSERT INTO tabFingerprint (RecordKey, ContentHash, MusicHash, MusicNotes, FileSize, LastDate) "
            "SELECT RecordKey, lower(hex(randomblob(16))), random(), 500, FileSize, LastDate FROM tabData"));
        database->close();
        return file;
    }();
    return path;
}

void BM_NewFilesIntoLargeCatalogue(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    const QString source = newFilesRoot();
    const QString large = largeCatalogueTemplate();
    const int workers = static_cast<int>(state.range(0));
    const int cacheKiB = static_cast<int>(state.range(1));
    scan::ScanCounts counts;
    double emptyMs = 0;
    double largeMs = 0;
    ScanStages emptyStages;
    ScanStages largeStages;
    for (auto _ : state) {
        state.PauseTiming();
        auto empty = std::make_unique<BenchCatalogue>();
        auto filled = std::make_unique<BenchCatalogue>();
        QFile::remove(filled->path());
        QFile::copy(large, filled->path());
        readEverySong(); // the same warm cache for both
        state.ResumeTiming();
        emptyMs += millisecondsOf([&] { counts = cliScan(empty->path(), workers, source, &emptyStages, cacheKiB); });
        largeMs += millisecondsOf([&] { counts = cliScan(filled->path(), workers, source, &largeStages, cacheKiB); });
        state.PauseTiming();
        empty.reset();
        filled.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["empty_ms"] = emptyMs / n;
    state.counters["large_ms"] = largeMs / n;
    state.counters["ratio"] = largeMs / emptyMs;
    state.counters["empty_open_ms"] = emptyStages.openMs / n;
    state.counters["large_open_ms"] = largeStages.openMs / n;
    state.counters["empty_walk_ms"] = emptyStages.walkMs / n;
    state.counters["large_walk_ms"] = largeStages.walkMs / n;
    state.counters["owner_cpu_ratio"] = largeStages.ownerCpuMs / emptyStages.ownerCpuMs;
    state.counters["empty_close_ms"] = emptyStages.closeMs / n;
    state.counters["large_close_ms"] = largeStages.closeMs / n;
    report(state, counts, toolkit);
}

void BM_CliFirstScan(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    scan::ScanCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<BenchCatalogue>();
        state.ResumeTiming();
        counts = cliScan(catalogue->path());
        state.PauseTiming();
        catalogue.reset();
        state.ResumeTiming();
    }
    report(state, counts, toolkit);
}

void BM_CliRescan(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    BenchCatalogue catalogue;
    cliScan(catalogue.path());
    resetPeakMemory();
    scan::ScanCounts counts;
    for (auto _ : state)
        counts = cliScan(catalogue.path());
    report(state, counts, toolkit);
}

// --- the window path ----------------------------------------------------------------

scan::ScanCounts windowScan(BenchHost& host)
{
    auto* window = new scan::frmWinSeek(host);
    window->show();
    window->findChild<QPushButton*>(QStringLiteral("cmdSearch"))->click();
    const scan::ScanCounts counts = window->run().counts();
    delete window;
    return counts;
}

void BM_WindowFirstScan(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    scan::ScanCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<BenchCatalogue>();
        auto host = std::make_unique<BenchHost>(catalogue->path());
        state.ResumeTiming();
        counts = windowScan(*host);
        state.PauseTiming();
        host.reset();
        catalogue.reset();
        state.ResumeTiming();
    }
    report(state, counts, toolkit);
}

void BM_WindowRescan(benchmark::State& state)
{
    BenchToolkit toolkit;
    prepareRun(toolkit);
    BenchCatalogue catalogue;
    BenchHost host(catalogue.path());
    windowScan(host);
    host.p_RefreshData();
    resetPeakMemory();
    scan::ScanCounts counts;
    for (auto _ : state)
        counts = windowScan(host);
    report(state, counts, toolkit);
}

} // namespace

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadAndAnalyse)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CliFirstScan)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FirstScanToReadRatio)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(maintenance::defaultWorkers())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
// Second argument: SQLite's page cache in KiB (0: its default of 2 MB).
// Arguments: the workers (0: as many as the machine gives), a cold cache (1) or warm,
// the read-ahead advice (1) or none.
BENCHMARK(BM_FirstScanToEightThreadRead)
    ->Args({ 8, 0, 1 })
    ->Args({ 0, 0, 1 })
    ->Args({ 0, 0, 0 })
    ->Args({ 8, 1, 1 })
    ->Args({ 8, 1, 0 })
    ->Args({ 0, 1, 1 })
    ->Args({ 0, 1, 0 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_NewFilesIntoLargeCatalogue)
    ->Args({ 0, 0 })
    ->Args({ 8, 0 })
    ->Args({ 8, 16384 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_CliRescan)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WindowFirstScan)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WindowRescan)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
