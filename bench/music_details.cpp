// The music details of one MIDI file held in memory, beside the analysis they join:
// the same typical files as bench_midi_analysis (5 KB to 200 KB, or a given size).
#include "midi/SmfBuilder.h"

#include "midi/MusicFingerprint.h"
#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using sdx::test::Bytes;

namespace {

const std::vector<Bytes>& files(std::size_t size)
{
    static std::map<std::size_t, std::vector<Bytes>> cache;
    std::vector<Bytes>& list = cache[size];
    if (list.empty()) {
        std::mt19937 random(static_cast<unsigned>(size));
        for (unsigned i = 0; i < 2000; ++i) {
            const std::size_t bytes = size ? size : 5000 + random() % 195000;
            list.push_back(sdx::test::typicalFile(bytes, i));
        }
    }
    return list;
}

template <typename Work> void run(benchmark::State& state, Work work)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const Bytes& file = list[i++ % list.size()];
        work(file);
        bytes += static_cast<std::int64_t>(file.size());
    }
    state.SetBytesProcessed(bytes);
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MusicDetails(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::music::collectMusicDetails(file)); });
}

// The length with the music fingerprint, the walk the details would join: the two
// together are what the analysis of the events costs.
void BM_LengthWithFingerprint(benchmark::State& state)
{
    run(state, [](const Bytes& file) {
        sdx::midi::MusicFingerprint music;
        benchmark::DoNotOptimize(sdx::midi::measureSequence(file, 120, music));
    });
}

} // namespace

BENCHMARK(BM_MusicDetails)->Arg(30000)->Arg(100000)->Arg(0);
BENCHMARK(BM_LengthWithFingerprint)->Arg(30000)->Arg(100000)->Arg(0);
BENCHMARK_MAIN();
