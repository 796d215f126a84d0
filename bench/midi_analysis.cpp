// The analysis of one MIDI file held in memory, as adding a file runs it: the prefix,
// every header and meta-event value, the sequence length and the play time (the
// lyrics look-up on disk is left out). Reported as files per second.
#include "midi/SmfBuilder.h"

#include "maintenance/FileFingerprints.h"
#include "midi/HeaderValues.h"
#include "midi/MetaEvents.h"
#include "midi/MusicFingerprint.h"
#include "midi/NoteHash.h"
#include "midi/PlayTime.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace sdx::midi;
using sdx::test::Bytes;

namespace {

struct NullSink : FailureSink
{
    void report(const Failure&) override { }
};

const std::vector<Bytes>& files(std::size_t size)
{
    static std::map<std::size_t, std::vector<Bytes>> cache;
    std::vector<Bytes>& list = cache[size];
    if (list.empty()) {
        std::mt19937 random(static_cast<unsigned>(size));
        for (unsigned i = 0; i < 2000; ++i) {
            // size 0: a mix of typical sizes from 5 KB to 200 KB
            const std::size_t bytes = size ? size : 5000 + random() % 195000;
            list.push_back(sdx::test::typicalFile(bytes, i));
        }
    }
    return list;
}

// With music, the sequence is measured with its music fingerprint, in one walk.
void analyse(const Bytes& file, NullSink& sink, MusicFingerprint* music = nullptr)
{
    const FilePrefix prefix(file);
    const std::int16_t bpm = GetBPM(prefix, sink);
    const std::int32_t length = music ? measureSequence(file, bpm, *music).sixteenths : GetTrackLength(file, bpm);
    benchmark::DoNotOptimize(GetMidiType(prefix, sink));
    benchmark::DoNotOptimize(GetTracks(prefix, sink));
    benchmark::DoNotOptimize(GetKeySign(prefix, sink));
    benchmark::DoNotOptimize(GetTimeSign(prefix, sink));
    benchmark::DoNotOptimize(GetCopyright(prefix, sink));
    benchmark::DoNotOptimize(ConvertTime(bpm, length, sink));
}

void BM_AnalyseFile(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    NullSink sink;
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const Bytes& file = list[i++ % list.size()];
        analyse(file, sink);
        bytes += static_cast<std::int64_t>(file.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The length parser alone and the prefix values alone, to see where the time goes.
void BM_SequenceLengthOnly(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTrackLength(list[i++ % list.size()], 120));
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PrefixValuesOnly(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    NullSink sink;
    std::size_t i = 0;
    for (auto _ : state) {
        const FilePrefix prefix(list[i++ % list.size()]);
        benchmark::DoNotOptimize(GetBPM(prefix, sink));
        benchmark::DoNotOptimize(GetMidiType(prefix, sink));
        benchmark::DoNotOptimize(GetTracks(prefix, sink));
        benchmark::DoNotOptimize(GetKeySign(prefix, sink));
        benchmark::DoNotOptimize(GetTimeSign(prefix, sink));
        benchmark::DoNotOptimize(GetCopyright(prefix, sink));
    }
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The analysis with both fingerprints of the same bytes, the notes collected while
// the sequence is measured: compare with BM_AnalyseFile for the fingerprints' share.
void BM_AnalyseFileWithFingerprints(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    NullSink sink;
    std::size_t i = 0;
    for (auto _ : state) {
        const Bytes& file = list[i++ % list.size()];
        MusicFingerprint music;
        analyse(file, sink, &music);
        benchmark::DoNotOptimize(sdx::maintenance::fingerprintsOf(file, music));
    }
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The analysis with the music fingerprint alone, to tell its share from the content
// hash's.
void BM_AnalyseFileWithMusicFingerprint(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    NullSink sink;
    std::size_t i = 0;
    for (auto _ : state) {
        MusicFingerprint music;
        analyse(list[i++ % list.size()], sink, &music);
        benchmark::DoNotOptimize(music);
    }
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Each fingerprint alone.
void BM_MusicFingerprintOnly(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(musicFingerprint(list[i++ % list.size()]));
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ContentHashOnly(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sdx::maintenance::contentHash(list[i++ % list.size()]));
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The least any fingerprint made in the same walk can cost, to hold the fingerprints'
// share against: the content hash of a file the analysis has just read (so in the
// cache, as in BM_AnalyseFileWithFingerprints), and the mix of as many notes as each
// file holds with the notes already collected (no walk, no tick worked out).
void BM_ContentHashInCache(benchmark::State& state)
{
    const Bytes& file = files(static_cast<std::size_t>(state.range(0))).front();
    for (auto _ : state)
        benchmark::DoNotOptimize(sdx::maintenance::contentHash(file));
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_NoteMixOnly(benchmark::State& state)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    std::vector<detail::TrackNotes> notes(4); // in the cache, as after the walk
    std::uint64_t counted = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const std::uint32_t count = musicFingerprint(list[i]).notes;
        for (std::uint32_t n = 0; n < count; ++n)
            notes[i].add(std::uint64_t { n } * 61, (n * 37) & 0x7FF);
        counted += count;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        detail::NoteHash hash(480);
        hash.addTrack(notes[i++ % notes.size()], 0);
        benchmark::DoNotOptimize(hash.result());
    }
    state.counters["notes"] = static_cast<double>(counted) / static_cast<double>(notes.size());
    state.counters["files/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// 30 KB (the goal's size), 5 KB, 200 KB, and 0 = a mix of 5 KB to 200 KB.
BENCHMARK(BM_AnalyseFile)->Arg(30000)->Arg(5000)->Arg(200000)->Arg(0);
BENCHMARK(BM_SequenceLengthOnly)->Arg(30000)->Arg(5000)->Arg(200000)->Arg(0);
BENCHMARK(BM_PrefixValuesOnly)->Arg(30000);
BENCHMARK(BM_AnalyseFileWithFingerprints)->Arg(30000)->Arg(0);
BENCHMARK(BM_AnalyseFileWithMusicFingerprint)->Arg(30000)->Arg(0);
BENCHMARK(BM_MusicFingerprintOnly)->Arg(30000)->Arg(0);
BENCHMARK(BM_ContentHashOnly)->Arg(30000);
BENCHMARK(BM_ContentHashInCache)->Arg(30000);
BENCHMARK(BM_NoteMixOnly)->Arg(30000);

BENCHMARK_MAIN();
