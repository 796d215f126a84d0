// The whole analysis of one file held in memory on one core, part by part and as a
// whole: the record's values (the prefix values and the sequence length), both
// fingerprints, the music details and the similarity signature. Files of about 5, 30
// and 100 KB are generated (several channels, program changes and bank selects mid-song,
// controllers, drums on channel 10); with SDX_BENCH_MIDI_DIR set, the .mid files below
// that folder are read too (argument 0). Reported per file and in bytes per second.
#include "midi/SmfBuilder.h"

#include "maintenance/FileFingerprints.h"
#include "midi/HeaderValues.h"
#include "midi/MetaEvents.h"
#include "midi/MusicFingerprint.h"
#include "midi/PlayTime.h"
#include "midi/SequenceLength.h"
#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"
#include "similarity/FileAnalysis.h"
#include "similarity/Signature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

using namespace sdx::midi;
using sdx::test::Bytes;
using sdx::test::TrackBuilder;

namespace {

struct NullSink : FailureSink
{
    void report(const Failure&) override { }
};

// A song as sequencers save it: a conductor track, then one track per channel with
// a bank select and a program change at its start and again somewhere in the middle,
// chords and a melody with overlapping notes, a few controllers, and a drum track.
Bytes songFile(std::size_t targetSize, unsigned seed)
{
    std::mt19937 random(seed);
    TrackBuilder conductor;
    conductor.meta(0, 0x03, sdx::test::text("Song"))
        .timeSignature(0, static_cast<std::uint8_t>(2 + random() % 5), 2)
        .tempo(0, 400000 + random() % 400000)
        .tempo(7680, 500000)
        .end(0);
    std::vector<TrackBuilder> tracks { conductor };
    const int channels = 4 + static_cast<int>(random() % 6);
    const std::size_t perTrack = targetSize / static_cast<std::size_t>(channels + 1);
    for (int t = 0; t <= channels; ++t) {
        const bool drums = t == channels;
        const int channel = drums ? 9 : t;
        const auto status = [&](std::uint8_t kind) { return static_cast<std::uint8_t>(kind | channel); };
        TrackBuilder track;
        track.meta(0, 0x03, sdx::test::text(drums ? "Drums" : "Part " + std::to_string(t)));
        track.raw(0, { status(0xB0), 0, static_cast<std::uint8_t>(random() % 2) });
        track.raw(0, { status(0xB0), 32, 0 });
        track.raw(0, { status(0xC0), static_cast<std::uint8_t>(random() % 128) });
        track.raw(0, { status(0xB0), 7, 100 });
        bool changed = false;
        while (track.events().size() + 12 < perTrack) {
            if (!changed && track.events().size() > perTrack / 2) {
                track.raw(0, { status(0xC0), static_cast<std::uint8_t>(random() % 128) });
                changed = true;
            }
            if (random() % 16 == 0)
                track.raw(0, { status(0xB0), 10, static_cast<std::uint8_t>(random() % 128) });
            const auto key = static_cast<std::uint8_t>(drums ? 35 + random() % 47 : 36 + random() % 48);
            const std::uint32_t length = 60 + random() % 420;
            track.raw(
                random() % 3 == 0 ? 0 : 120, { status(0x90), key, static_cast<std::uint8_t>(1 + random() % 126) });
            track.raw(length, { key, 0 }); // running status
        }
        track.end(0);
        tracks.push_back(track);
    }
    return sdx::test::smf(1, 480, tracks);
}

std::vector<Bytes> realFiles()
{
    std::vector<Bytes> out;
    const char* dir = std::getenv("SDX_BENCH_MIDI_DIR");
    if (!dir)
        return out;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!entry.is_regular_file() || (ext != ".mid" && ext != ".midi" && ext != ".rmi" && ext != ".kar"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (out.size() >= 20000)
            break;
    }
    return out;
}

// Size 0: the real files, if any.
const std::vector<Bytes>& files(std::size_t size)
{
    static std::map<std::size_t, std::vector<Bytes>> cache;
    std::vector<Bytes>& list = cache[size];
    if (list.empty()) {
        if (size == 0)
            list = realFiles();
        else
            for (unsigned i = 0; i < 500; ++i)
                list.push_back(songFile(size, i));
    }
    return list;
}

template <typename Work> void run(benchmark::State& state, Work work)
{
    const std::vector<Bytes>& list = files(static_cast<std::size_t>(state.range(0)));
    if (list.empty()) {
        state.SkipWithError("no files: set SDX_BENCH_MIDI_DIR to a folder of .mid files");
        return;
    }
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const Bytes& file = list[i++ % list.size()];
        work(file);
        bytes += static_cast<std::int64_t>(file.size());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes/file"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    std::uint64_t notes = 0;
    for (const Bytes& file : list)
        notes += musicFingerprint(file).notes;
    state.counters["notes/file"] = static_cast<double>(notes) / static_cast<double>(list.size());
}

// The record's values: the prefix's values and the sequence length with the play time.
std::int32_t values(const Bytes& file, NullSink& sink, MusicFingerprint* music)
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
    return length;
}

void BM_Values(benchmark::State& state)
{
    NullSink sink;
    run(state, [&](const Bytes& file) { benchmark::DoNotOptimize(values(file, sink, nullptr)); });
}

// The values with both fingerprints, the music one collected in the length's walk.
void BM_ValuesAndFingerprints(benchmark::State& state)
{
    NullSink sink;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(values(file, sink, &music));
        benchmark::DoNotOptimize(sdx::maintenance::fingerprintsOf(file, music));
    });
}

void BM_ContentHash(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::maintenance::contentHash(file)); });
}

void BM_MusicDetails(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::music::collectMusicDetails(file)); });
}

void BM_Signature(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::similarity::signatureOf(file)); });
}

// The roll's small picture that the catalogue keeps with the details (a walk of its own).
void BM_RollThumbnail(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::music::rollThumbnail(file)); });
}

// Every part, each called on its own as the scan called them before the single pass.
void BM_PartsOneAfterAnother(benchmark::State& state)
{
    NullSink sink;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(values(file, sink, &music));
        benchmark::DoNotOptimize(sdx::maintenance::fingerprintsOf(file, music));
        benchmark::DoNotOptimize(sdx::music::collectMusicDetails(file));
        benchmark::DoNotOptimize(sdx::similarity::signatureOf(file));
    });
}

// The single pass: the record's values and the length's walk keeping the events, then
// what each part makes of them. The walk alone, with the details, with the signature
// and with both tell each part's cost apart.
void BM_OnePassWalk(benchmark::State& state)
{
    NullSink sink;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        FileEvents events;
        const FilePrefix prefix(file);
        benchmark::DoNotOptimize(measureSequence(file, GetBPM(prefix, sink), music, events));
        benchmark::DoNotOptimize(events.tracks.data());
    });
}

// The walk keeping the events with both fingerprints (the music one from the walk, the
// content hash) and nothing else: the part of the one pass that src/midi does, its
// events kept in the thread's room as the scan keeps them.
void BM_WalkWithBothFingerprints(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        benchmark::DoNotOptimize(sdx::maintenance::fingerprintsOf(file, music));
    });
}

template <bool kDetails, bool kSignature> void BM_OnePassWith(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        if constexpr (kDetails)
            benchmark::DoNotOptimize(events.read ? sdx::music::musicDetailsOf(events) : sdx::music::MusicDetails {});
        if constexpr (kSignature)
            benchmark::DoNotOptimize(
                events.read ? sdx::similarity::signatureOf(events) : sdx::similarity::Signature {});
    });
}

// The walk and the roll's picture from its events (its cost against BM_OnePassWalk).
void BM_OnePassWithPicture(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        benchmark::DoNotOptimize(events.read ? sdx::music::rollThumbnail(events) : std::vector<std::uint8_t> {});
    });
}

// What the details and the signature cost once the walk has kept the events (the walk
// itself is left out of the time).
template <bool kDetails> void BM_FromEventsOnly(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        state.PauseTiming();
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        state.ResumeTiming();
        if (!events.read)
            return;
        if constexpr (kDetails)
            benchmark::DoNotOptimize(sdx::music::musicDetailsOf(events));
        else
            benchmark::DoNotOptimize(sdx::similarity::signatureOf(events));
    });
}

// The roll's picture from the events the walk kept (the walk left out of the time), as
// the one pass makes it.
void BM_PictureFromEventsOnly(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        state.PauseTiming();
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        state.ResumeTiming();
        if (events.read)
            benchmark::DoNotOptimize(sdx::music::rollThumbnail(events));
    });
}

// The whole analysis as the scan runs it in one pass: the prefix's values, the single
// walk with what it gives (length, music fingerprint, details, signature, the roll's
// picture), the content hash.
void BM_OnePass(benchmark::State& state)
{
    NullSink sink;
    run(state, [&](const Bytes& file) {
        const FilePrefix prefix(file);
        const std::int16_t bpm = GetBPM(prefix, sink);
        const sdx::similarity::FileAnalysis analysis = sdx::similarity::analyseEvents(file, bpm);
        benchmark::DoNotOptimize(GetMidiType(prefix, sink));
        benchmark::DoNotOptimize(GetTracks(prefix, sink));
        benchmark::DoNotOptimize(GetKeySign(prefix, sink));
        benchmark::DoNotOptimize(GetTimeSign(prefix, sink));
        benchmark::DoNotOptimize(GetCopyright(prefix, sink));
        benchmark::DoNotOptimize(ConvertTime(bpm, analysis.measure.sixteenths, sink));
        benchmark::DoNotOptimize(sdx::maintenance::fingerprintsOf(file, analysis.music));
        benchmark::DoNotOptimize(analysis);
    });
}

} // namespace

// Bytes per file: about 30 KB (the goals' size), 5 KB and 100 KB; 0 = the real files.
#define SDX_SIZES Arg(30000)->Arg(5000)->Arg(100000)->Arg(0)
BENCHMARK(BM_Values)->SDX_SIZES;
BENCHMARK(BM_ValuesAndFingerprints)->SDX_SIZES;
BENCHMARK(BM_ContentHash)->SDX_SIZES;
BENCHMARK(BM_MusicDetails)->SDX_SIZES;
BENCHMARK(BM_Signature)->SDX_SIZES;
BENCHMARK(BM_RollThumbnail)->SDX_SIZES;
BENCHMARK(BM_PartsOneAfterAnother)->SDX_SIZES;
BENCHMARK(BM_OnePassWalk)->SDX_SIZES;
BENCHMARK(BM_WalkWithBothFingerprints)->SDX_SIZES;
BENCHMARK(BM_OnePassWith<true, false>)->SDX_SIZES;
BENCHMARK(BM_OnePassWith<false, true>)->SDX_SIZES;
BENCHMARK(BM_OnePassWith<true, true>)->SDX_SIZES;
BENCHMARK(BM_OnePassWithPicture)->SDX_SIZES;
BENCHMARK(BM_OnePass)->SDX_SIZES;
BENCHMARK(BM_FromEventsOnly<true>)->SDX_SIZES;
BENCHMARK(BM_FromEventsOnly<false>)->SDX_SIZES;
BENCHMARK(BM_PictureFromEventsOnly)->SDX_SIZES;

BENCHMARK_MAIN();

// The similarity signature from the events the walk kept, timed by itself around each
// call (the walk before it runs untimed, so the caches are as the one pass leaves them),
// and the plain walk with its own reading, the reference for files whose chunks the
// length's walk does not keep.
namespace {

void BM_SignatureFromKeptEvents(benchmark::State& state)
{
    thread_local FileEvents events;
    run(state, [&](const Bytes& file) {
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        const auto start = std::chrono::steady_clock::now();
        if (events.read)
            benchmark::DoNotOptimize(sdx::similarity::signatureOf(events));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
}

void BM_SignaturePlainWalk(benchmark::State& state)
{
    run(state, [](const Bytes& file) { benchmark::DoNotOptimize(sdx::similarity::detail::signatureOfPlainly(file)); });
}

} // namespace

BENCHMARK(BM_SignatureFromKeptEvents)->SDX_SIZES->UseManualTime();
BENCHMARK(BM_SignaturePlainWalk)->SDX_SIZES;

// The music details and the roll's picture from one walk over the kept events, as the
// one pass makes them (the length's walk left out of the time), against the two alone
// (BM_FromEventsOnly<true> and BM_PictureFromEventsOnly).
namespace {

void BM_DetailsAndPictureFromEventsOnly(benchmark::State& state)
{
    thread_local FileEvents events;
    thread_local std::vector<std::uint8_t> picture;
    run(state, [&](const Bytes& file) {
        state.PauseTiming();
        MusicFingerprint music;
        benchmark::DoNotOptimize(measureSequence(file, 120, music, events));
        state.ResumeTiming();
        if (events.read)
            benchmark::DoNotOptimize(sdx::music::musicDetailsOf(events, picture));
    });
}

} // namespace

BENCHMARK(BM_DetailsAndPictureFromEventsOnly)->SDX_SIZES;
