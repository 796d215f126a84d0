// sonduvex-cli find exporting a whole catalogue of 200,000 records as CSV and as JSON:
// the command's own process, started as a user starts it, its output thrown away. The
// wall time per export and the command's peak resident memory are reported.
//
// Against the store: `find Tempo=120` and a date example on a catalogue of 1,000,000
// records, each beside the same query in the sqlite3 shell (its rows as CSV), both
// processes started in each iteration and given as their ratio.
#include "support/BenchCatalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

const QString& catalogueFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        sdx::bench::fillCatalogue(path, sdx::bench::kCatalogueRecords);
        return path;
    }();
    return file;
}

// Runs the program with its output to /dev/null; the peak resident memory in MB, or -1.
double runProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double runFindCommand(const char* format)
{
    return runProgram({ SDX_CLI_PATH, "find", "--catalogue", catalogueFile().toStdString(), "--format", format });
}

const QString& largeCatalogueFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        sdx::bench::fillCatalogue(path, 1000000);
        return path;
    }();
    return file;
}

double millisecondsOf(const std::function<double()>& run, bool* failed)
{
    const auto start = std::chrono::steady_clock::now();
    if (run() < 0)
        *failed = true;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// sonduvex-cli find with one example against the shell running the same query.
void BM_FindAgainstShell(benchmark::State& state, const char* example, const char* query)
{
    const std::string file = largeCatalogueFile().toStdString();
    // The example is written as the C locale reads dates.
    ::setenv("LC_ALL", "C", 1);
    double findMs = 0;
    double shellMs = 0;
    bool failed = false;
    for (auto _ : state) {
        findMs += millisecondsOf(
            [&] {
                return runProgram({ SDX_CLI_PATH, "find", "--catalogue", file, "--format", "csv", example });
            },
            &failed);
        shellMs += millisecondsOf(
            [&] {
                return runProgram({ "/usr/bin/sqlite3", "-csv", "-header", file, query });
            },
            &failed);
    }
    if (failed) {
        state.SkipWithError("sonduvex-cli find or the sqlite3 shell failed");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["records"] = 1000000;
    state.counters["find_ms"] = findMs / n;
    state.counters["shell_ms"] = shellMs / n;
    state.counters["ratio"] = findMs / shellMs;
}

void BM_FindExport(benchmark::State& state, const char* format)
{
    catalogueFile();
    double peak = 0;
    for (auto _ : state) {
        const double run = runFindCommand(format);
        if (run < 0) {
            state.SkipWithError("sonduvex-cli find failed");
            return;
        }
        peak = std::max(peak, run);
    }
    state.counters["records"] = sdx::bench::kCatalogueRecords;
    state.counters["peak_rss_MB"] = peak;
}

BENCHMARK_CAPTURE(BM_FindExport, csv, "csv")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FindExport, json, "json")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FindAgainstShell, tempo, "Tempo=120", "SELECT * FROM tabData WHERE Tempo = 120 ORDER BY RecordKey")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
// 1.3.1998 12:00 is the first record's LastDate (35,855.5 as a date number).
BENCHMARK_CAPTURE(BM_FindAgainstShell, date, "LastDate=3/1/1998 12:00:00",
    "SELECT * FROM tabData WHERE LastDate = 35855.5 ORDER BY RecordKey")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
