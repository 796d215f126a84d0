// The similarity signature of typical files held in memory, against the sequence
// measure that every scan runs on the same bytes; and the figures of one signature
// against many (the work of a look-up once candidates are known).
#include "midi/SmfBuilder.h"

#include "midi/SequenceLength.h"
#include "similarity/Signature.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using sdx::test::Bytes;

namespace {

// Makes the 500 files of a size on first request, seeds 0 to 499, and keeps them for later
// benchmarks. The returned reference stays valid when other sizes are added, since a std::map does
// not move its elements.
const std::vector<Bytes>& files(std::size_t size)
{
    static std::map<std::size_t, std::vector<Bytes>> cache;
    std::vector<Bytes>& list = cache[size];
    if (list.empty())
        for (unsigned i = 0; i < 500; ++i)
            list.push_back(sdx::test::typicalFile(size, i));
    return list;
}

void BM_Signature(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    // The index wraps round, so after file 499 comes file 0 again.
    for (auto _ : state)
        benchmark::DoNotOptimize(sdx::similarity::signatureOf(list[i++ % list.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_SequenceMeasure(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        // A new result object for each file, so nothing carries over from the file before; making
        // it is part of the measured time.
        sdx::midi::MusicFingerprint music;
        benchmark::DoNotOptimize(sdx::midi::measureSequence(list[i++ % list.size()], 120, music));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FiguresAgainstMany(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(30000);
    std::vector<sdx::similarity::Signature> many;
    for (const Bytes& f : list)
        many.push_back(sdx::similarity::signatureOf(f));
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        int best = 0;
        // The offset of 1 keeps signature 0 from being compared with itself: i = 0 takes 1, i =
        // 498 takes 499, i = 499 takes 1 again.
        for (std::size_t i = 0; i < n; ++i)
            best = std::max(best, sdx::similarity::similarity(many[0], many[1 + i % (many.size() - 1)]));
        benchmark::DoNotOptimize(best);
    }
    // Counts comparisons, not passes: each iteration makes n of them.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

} // namespace

BENCHMARK(BM_Signature)->Arg(30000)->Arg(5000)->Arg(200000);
BENCHMARK(BM_SequenceMeasure)->Arg(30000)->Arg(5000)->Arg(200000);
// Here the argument is the number of comparisons, not a file size.
BENCHMARK(BM_FiguresAgainstMany)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
