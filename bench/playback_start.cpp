// Playback start through FluidSynth: the one-off soundfont load of a new engine, and
// the time from pressing "TogglePlayMode" to the first audible frame at the output
// once the soundfont is in. The output is FluidSynth's file driver, which writes in
// real time; the first frame counts when it reaches the file (a sound server adds its
// own buffer, some 20 ms, on top).
#include "bench/support/QuietToolkit.h"
#include "external/AudioOutput.h"
#include "external/FakePlayHost.h"
#include "external/FluidEngine.h"
#include "external/MMControl.h"
#include "external/MidiFixtures.h"
#include "external/PlayMode.h"
#include "support/MemorySettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace sdx;

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString wavPath()
{
    return folder().filePath(QStringLiteral("out.wav"));
}

QString midiPath()
{
    static const QString path = test::writeBytes(folder().filePath(QStringLiteral("notes.mid")), test::organNotes(8));
    return path;
}

// Milliseconds until the output file holds an audible sample; -1 after 10 s.
double msToFirstAudibleFrame(const QElapsedTimer& since)
{
    while (since.elapsed() < 10000) {
        QFile file(wavPath());
        if (file.open(QIODevice::ReadOnly) && file.size() > 44) {
            file.seek(44);
            const QByteArray bytes = file.readAll();
            const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
            for (qsizetype i = 0; i < bytes.size() / 2; ++i) {
                if (qAbs(samples[i]) > 64)
                    return double(since.nsecsElapsed()) / 1e6;
            }
        }
        QThread::usleep(500);
    }
    return -1;
}

void BM_SoundFontFirstLoad(benchmark::State& state)
{
    test::FakePlayHost host;
    host.longName = midiPath();
    for (auto _ : state) {
        external::PlayMode mode(host); // a new engine: the soundfont loads again
        QElapsedTimer timer;
        timer.start();
        host.press(mode);
        const double pressMs = double(timer.nsecsElapsed()) / 1e6;
        while (!mode.MMControl1().engine()->soundFontReady())
            QThread::usleep(200);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["press_ms"] = pressMs; // how long the click itself took
        bool off = false;
        mode.EnablePlayMid(off);
    }
}
BENCHMARK(BM_SoundFontFirstLoad)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TimeToFirstAudio(benchmark::State& state)
{
    test::FakePlayHost host;
    host.longName = midiPath();
    external::PlayMode mode(host);
    host.press(mode); // loads the soundfont
    while (!mode.MMControl1().engine()->soundFontReady())
        QThread::usleep(200);
    bool off = false;
    mode.EnablePlayMid(off);
    for (auto _ : state) {
        QFile::remove(wavPath());
        QElapsedTimer timer;
        timer.start();
        host.press(mode);
        const double ms = msToFirstAudibleFrame(timer);
        if (ms < 0)
            state.SkipWithError("no audible frame within 10 s");
        state.SetIterationTime(ms / 1000);
        bool stop = false;
        mode.EnablePlayMid(stop);
    }
}
BENCHMARK(BM_TimeToFirstAudio)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::QuietToolkit toolkit;
    setToolkit(&toolkit);
    test::MemorySettings settings;
    external::setAudioOutput({ { QStringLiteral("file") }, wavPath() });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setToolkit(nullptr);
    return toolkit.boxes == 0 ? 0 : 1;
}
