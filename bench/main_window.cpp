// The main window on a large catalogue: building and loading frmtabData over 200,000
// records, switching to List View and scrolling the grid to its last row.
#include "bench/support/BenchCatalogue.h"
#include "bench/support/QuietToolkit.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "platform/Toolkit.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainWindow.h"
#include "support/MemorySettings.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace sdx;

namespace {

// Drives the real main window through its start and its grid, timing the opening, the scrolling
// and both together. openWindow builds and shows a window, scrollListViewToEnd takes it to the
// last row, and events are processed along the way so that the work they queue is done within the
// measurement. The catalogue is made once; main has to install the toolkit and store the
// catalogue's name in the settings before a window is loaded.
constexpr int kRecords = bench::kCatalogueRecords;

const QString& cataloguePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
        bench::fillCatalogue(file, kRecords);
        // A side effect of the first call: the program folder becomes the temporary folder holding
        // the catalogue.
        setProgramFolder(dir.path());
        return file;
    }();
    return path;
}

std::unique_ptr<shell::frmtabData> openWindow(benchmark::State& state)
{
    auto window = std::make_unique<shell::frmtabData>();
    // Both hooks are replaced before load runs: the first always answers true and the second does
    // nothing, so the window can be opened again and again in one process.
    window->instanceLock = [] { return true; };
    window->endProgram = [] {};
    if (!window->load())
        state.SkipWithError("the main window did not load");
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void scrollListViewToEnd(shell::frmtabData& window)
{
    records::RecordPage& page = window.recordPage();
    // Index 1 is the List View. The grid is only scrolled after the events of the switch have been
    // handled.
    page.tabAnsicht()->setCurrentIndex(1);
    QTableView* grid = page.grdTable();
    QCoreApplication::processEvents();
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    // Fetching on demand: keep scrolling while the model has more rows to give.
    QAbstractItemModel* model = grid->model();
    while (model && model->canFetchMore(QModelIndex())) {
        model->fetchMore(QModelIndex());
        grid->scrollToBottom();
        QCoreApplication::processEvents();
    }
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
}

void BM_OpenMainWindow(benchmark::State& state)
{
    cataloguePath();
    for (auto _ : state) {
        auto window = openWindow(state);
        benchmark::DoNotOptimize(window->windowTitle());
        state.PauseTiming();
        // Destroyed while the clock stands, so only opening is measured, and no two windows exist
        // at once.
        window.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
    state.counters["peak_rss_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond);

void BM_ListViewScrollToEnd(benchmark::State& state)
{
    cataloguePath();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = openWindow(state);
        state.ResumeTiming();
        scrollListViewToEnd(*window);
        // Read before the window is destroyed, as the model goes with it. A count below kRecords
        // after the loop means that fetching stopped early.
        rows = window->recordPage().grdTable()->model()->rowCount();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    if (rows != kRecords)
        state.SkipWithError("the grid does not reach the last record");
    state.counters["rows"] = rows;
    state.counters["peak_rss_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_ListViewScrollToEnd)->Unit(benchmark::kMillisecond);

// The whole road in one go, as a user takes it: open, List View, to the end.
void BM_OpenAndScrollToEnd(benchmark::State& state)
{
    cataloguePath();
    for (auto _ : state) {
        auto window = openWindow(state);
        scrollListViewToEnd(*window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_OpenAndScrollToEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so this has to come first. An
    // unset or empty variable becomes offscreen, which needs no display; a value given by the user
    // is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    test::MemorySettings settings;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    settings.setValue(key::DatabaseName, cataloguePath());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setToolkit(nullptr);
    return 0;
}
