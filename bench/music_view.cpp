// The Music view of a 100 KB file shown with its roll: from the move to the record to
// the roll drawn (the file read and laid out on the worker, the window filled and
// painted), over the real main window.
#include "bench/support/BenchCatalogue.h"
#include "bench/support/QuietToolkit.h"
#include "catalogue/Database.h"
#include "midi/SmfBuilder.h"
#include "musicview/ui/MusicViewCommand.h"
#include "musicview/ui/PianoRoll.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"
#include "records/ui/NavigationBar.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainWindow.h"
#include "support/MemorySettings.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace sdx;

namespace {

constexpr std::size_t kFileBytes = 100 * 1024;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Two records whose files are typical 100 KB files, so that each move reads anew.
QString cataloguePath()
{
    // Built once: the first call, from main, also sets the program folder, and later calls just
    // return the path.
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("Sonduvex.mdb"));
        bench::fillCatalogue(file, 2);
        setProgramFolder(folder().path());
        auto db = catalogue::Database::open(file);
        QSqlQuery keys(db->connection());
        keys.exec(QStringLiteral("SELECT RecordKey FROM tabData ORDER BY RecordKey"));
        unsigned seed = 1;
        while (keys.next()) {
            // seed++ hands over the old value, so the file made from seed 1 is named song2.mid and
            // the one from seed 2 song3.mid.
            const test::Bytes bytes = test::typicalFile(kFileBytes, seed++);
            const QString midi = folder().filePath(QStringLiteral("song%1.mid").arg(seed));
            QFile out(midi);
            out.open(QIODevice::WriteOnly);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            QSqlQuery update(db->connection());
            update.prepare(QStringLiteral("UPDATE tabData SET LongName = ? WHERE RecordKey = ?"));
            update.addBindValue(midi);
            update.addBindValue(keys.value(0));
            update.exec();
        }
        return file;
    }();
    return path;
}

void BM_MusicViewOfA100KBFile(benchmark::State& state)
{
    cataloguePath();
    shell::frmtabData window;
    // instanceLock simply answers true, and endProgram does nothing, so a call to it leaves the
    // benchmark process running.
    window.instanceLock = [] { return true; };
    window.endProgram = [] {};
    if (!window.load()) {
        state.SkipWithError("the main window did not load");
        return;
    }
    window.show();
    musicview::frmMusic& view = musicview::showMusicView(window, &window, nullptr, {});
    QCoreApplication::processEvents();
    // With two records, next and previous take turns, so each pass moves to the other record and
    // has another file to read.
    bool forward = true;
    std::size_t notes = 0;
    for (auto _ : state) {
        QEventLoop wait;
        // Connected before the move, so that the signal has a listener from the start. A
        // musicShown without a roll does not end the wait, so the roll is there when it is used
        // below.
        const auto shown = QObject::connect(&view, &musicview::frmMusic::musicShown, &wait, [&] {
            if (view.shown().roll)
                wait.quit();
        });
        if (forward)
            window.recordPage().navigationBar()->moveNext();
        else
            window.recordPage().navigationBar()->movePrevious();
        forward = !forward;
        wait.exec();
        QObject::disconnect(shown);
        // repaint() draws at once; update() would only queue the drawing and leave it out of the
        // measured time.
        view.roll()->repaint();
        notes = view.shown().roll->roll.notes.size();
    }
    state.counters["file_KB"] = kFileBytes / 1024.0;
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_MusicViewOfA100KBFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable is set
    // first. A value from the caller is kept; without one the windows are drawn off screen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    test::MemorySettings settings;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Placed after the argument check, so that an unknown option ends the program before the
    // catalogue is built, and before the run, because the window is loaded inside the benchmark.
    settings.setValue(key::DatabaseName, cataloguePath());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The toolkit is a local of main, so the pointer to it is cleared before it is destroyed.
    setToolkit(nullptr);
    return 0;
}
