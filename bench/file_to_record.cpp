// OpenFileForMidiInfo into a catalogue on disk: reading each file, the analysis, the
// lyrics look-up and storing the record, as the folder scan does for every file.
// Reported as files per second.
#include "bench/support/QuietToolkit.h"
#include "midi/SmfBuilder.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileToRecord.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiRecordValues.h"
#include "maintenance/TrappedSink.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "platform/Toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>
#include <vector>

using namespace sdx;

namespace {

// Splits the cost of adding a MIDI file into its parts: one benchmark runs the whole of
// OpenFileForMidiInfo, one only reads and analyses, and one only stores values worked out
// beforehand. All three share the same files, made once on the first call of midiFiles. The two
// that store begin each pass with an empty catalogue in a new temporary folder, and close it
// outside the timing. A quiet toolkit is installed for the length of each benchmark and taken out
// again at its end.
constexpr int kFiles = 3000;

// kFiles typical 30 KB files in one folder, a lyrics file beside every tenth.
const QStringList& midiFiles()
{
    static QTemporaryDir dir;
    static const QStringList paths = [] {
        QStringList list;
        for (int i = 0; i < kFiles; ++i) {
            const QString path = dir.filePath(QStringLiteral("song%1.mid").arg(i));
            const test::Bytes bytes = test::typicalFile(30000, static_cast<unsigned>(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            // Files 0, 10, 20 and so on up to 2990 get one, 300 in all.
            if (i % 10 == 0) {
                QFile lyrics(dir.filePath(QStringLiteral("song%1.TXT").arg(i)));
                if (lyrics.open(QIODevice::WriteOnly))
                    lyrics.write("la la\n");
            }
            list << path;
        }
        return list;
    }();
    return paths;
}

void BM_OpenFileForMidiInfo(benchmark::State& state)
{
    bench::QuietToolkit toolkit;
    // The toolkit is a local object installed by pointer, so setToolkit(nullptr) has to come
    // before the function ends.
    setToolkit(&toolkit);
    const QStringList& paths = midiFiles();
    gsDiskVolume = QStringLiteral("BENCH");
    std::int64_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder for each pass, so no record of an earlier pass is in the catalogue and each
        // pass has all 3,000 files to add.
        QTemporaryDir catalogueDir;
        setProgramFolder(catalogueDir.path());
        const QString file = catalogueDir.filePath(QStringLiteral("Sonduvex.mdb"));
        catalogue::Database::createEmpty(file);
        auto tabData = catalogue::Recordset::open(catalogue::Database::open(file), QStringLiteral("tabData"));
        state.ResumeTiming();
        // The comparison counts as 1 or 0, so only files reported as Added enter the rate.
        for (const QString& path : paths)
            added += maintenance::OpenFileForMidiInfo(path, *tabData) == maintenance::AddOutcome::Added;
        state.PauseTiming();
        // The record set goes before catalogueDir, whose destructor deletes the folder the
        // database lies in.
        tabData.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(added);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(added), benchmark::Counter::kIsRate);
    state.counters["boxes"] = toolkit.boxes;
    setToolkit(nullptr);
    // The folder set in the loop was deleted with its pass, so the global must not go on naming
    // it.
    setProgramFolder(QString());
}

// The same files read and analysed into the thirteen values without a store, to tell
// the analysis' share from the store's.
void BM_ReadAndAnalyseOnly(benchmark::State& state)
{
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    const QStringList& paths = midiFiles();
    std::int64_t files = 0;
    for (auto _ : state) {
        for (const QString& path : paths) {
            const maintenance::MidiFileRead file = maintenance::readMidiFile(path);
            maintenance::TrappedSink sink;
            // The callback takes each field's value and drops it, with DoNotOptimize keeping the
            // work from being optimised away.
            maintenance::MidiRecordValues values(file, sink);
            values.setNewRecordFields(
                path, gsDiskVolume, [](const QString&, const QVariant& value) { benchmark::DoNotOptimize(value); });
            ++files;
        }
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
    setToolkit(nullptr);
}

// The store's share alone: the same thirteen values of every file, read and analysed
// beforehand, stored as OpenFileForMidiInfo stores them (addNew, setValue, update).
void BM_StoreOnly(benchmark::State& state)
{
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    const QStringList& paths = midiFiles();
    gsDiskVolume = QStringLiteral("BENCH");
    std::vector<std::vector<std::pair<QString, QVariant>>> records;
    for (const QString& path : paths) {
        const maintenance::MidiFileRead file = maintenance::readMidiFile(path);
        maintenance::TrappedSink sink;
        maintenance::MidiRecordValues values(file, sink);
        // This reference holds only until the next emplace_back, which may move the outer vector's
        // elements; the callback uses it within this turn alone.
        auto& fields = records.emplace_back();
        values.setNewRecordFields(path, gsDiskVolume,
            [&fields](const QString& field, const QVariant& value) { fields.emplace_back(field, value); });
    }
    std::int64_t added = 0;
    // Kept apart from the benchmark's own time, so that us_per_record covers the store loop and
    // nothing else: 4.5 s over 9,000 records gives 500.
    qint64 storing = 0; // ns
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir catalogueDir;
        const QString file = catalogueDir.filePath(QStringLiteral("Sonduvex.mdb"));
        catalogue::Database::createEmpty(file);
        auto tabData = catalogue::Recordset::open(catalogue::Database::open(file), QStringLiteral("tabData"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (const auto& fields : records) {
            tabData->addNew();
            for (const auto& [field, value] : fields)
                tabData->setValue(field, value);
            tabData->update();
            ++added;
        }
        storing += timer.nsecsElapsed();
        state.PauseTiming();
        tabData.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(added);
    state.counters["us_per_record"] = static_cast<double>(storing) / 1000.0 / static_cast<double>(added);
    state.counters["boxes"] = toolkit.boxes;
    setToolkit(nullptr);
}

} // namespace

// The files and the catalogue lie on disk, and waiting for it is not CPU time, so wall-clock time
// is used. Three passes over 3,000 files make 9,000 records.
BENCHMARK(BM_ReadAndAnalyseOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenFileForMidiInfo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StoreOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
