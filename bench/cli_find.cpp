// sonduvex-cli find exporting a whole catalogue of 200,000 records as CSV and as JSON:
// the command's own process, started as a user starts it, its output thrown away. The
// wall time per export and the command's peak resident memory are reported.
#include "support/BenchCatalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the command with its output to /dev/null; the peak resident memory in MB.
double runFindCommand(const char* format)
{
    std::vector<std::string> args { SDX_CLI_PATH, "find", "--catalogue", catalogueFile().toStdString(), "--format",
        format };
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
