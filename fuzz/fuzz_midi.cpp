// libFuzzer harness over the analysis of a file: every value of the prefix, the
// sequence length, the play time, the music fingerprint, the music details and the
// similarity signature, the single walk against the plain walks of each. Run with
// SDX_FUZZ_SEEDS=<dir> set once to write the generated seed files into <dir>; give
// -max_len=40000 or more so that long tracks are tried.

#include "midi/MusicFingerprintReference.h"
#include "midi/SmfBuilder.h"

#include "midi/HeaderValues.h"
#include "midi/MetaEvents.h"
#include "midi/MusicFingerprint.h"
#include "midi/PlayTime.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"
#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"
#include "similarity/FileAnalysis.h"
#include "similarity/RhythmClass.h"
#include "similarity/Signature.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

using namespace sdx::midi;
using namespace sdx::test;

namespace {

void analysePrefix(const FilePrefix& prefix)
{
    CollectingSink sink;
    (void)GetMidiType(prefix, sink);
    (void)GetTracks(prefix, sink);
    const std::int16_t bpm = GetBPM(prefix, sink);
    if (bpm < 0 || bpm > 400)
        std::abort();
    (void)GetTimeSign(prefix, sink);
    (void)GetKeySign(prefix, sink);
    if (GetCopyright(prefix, sink).size() > 255)
        std::abort();
}

bool sameMeasure(const SequenceMeasure& a, const SequenceMeasure& b)
{
    return a.sixteenths == b.sixteenths && a.ticks == b.ticks && a.format == b.format
        && a.declaredTracks == b.declaredTracks && a.tracksRead == b.tracksRead && a.division == b.division
        && a.error == b.error && a.errorOffset == b.errorOffset;
}

bool sameEvents(const detail::TrackNotes& a, const detail::TrackNotes& b)
{
    const auto notesA = a.notes();
    const auto notesB = b.notes();
    const auto eventsA = a.events();
    const auto eventsB = b.events();
    const auto metasA = a.metas();
    const auto metasB = b.metas();
    return std::equal(notesA.begin(), notesA.end(), notesB.begin(), notesB.end(), [](const auto& x, const auto& y) {
        return x.tick == y.tick && x.channelKey == y.channelKey;
    }) && std::equal(eventsA.begin(), eventsA.end(), eventsB.begin(), eventsB.end(), [](const auto& x, const auto& y) {
        return x.tick == y.tick && x.word == y.word && x.notesBefore == y.notesBefore;
    }) && std::equal(metasA.begin(), metasA.end(), metasB.begin(), metasB.end(), [](const auto& x, const auto& y) {
        return x.tick == y.tick && x.body == y.body && x.length == y.length && x.type == y.type;
    });
}

std::vector<Bytes> seeds()
{
    std::vector<Bytes> out;
    for (std::size_t size : { 200u, 2000u, 6000u, 9000u })
        out.push_back(typicalFile(size, static_cast<unsigned>(size)));
    out.push_back(rmid(typicalFile(1500, 3)));
    TrackBuilder smpte;
    smpte.tempo(0, 500000).noteOn(100, 60).raw(1000, { 60, 0 }).end(25);
    out.push_back(smf(0, 0xE728, { smpte }));
    out.push_back(smf(2, 96, { smpte, smpte }));
    Bytes cut = typicalFile(1000, 9);
    cut.resize(cut.size() / 2);
    out.push_back(cut);
    // Long tracks, read in two halves: one and two of them.
    std::mt19937 random(4);
    TrackBuilder notes;
    notes.raw(0, { 0xC0, 5 }).noteOn(0, 60);
    while (notes.events().size() < 12000)
        notes.raw(random() % 240, { static_cast<std::uint8_t>(random() % 128), 90 });
    notes.end(0);
    out.push_back(smf(1, 480, { smpte, notes }));
    out.push_back(smf(1, 480, { notes, notes }));
    out.push_back(musicFile(1));
    out.push_back(musicFile(2, 2));
    out.push_back(musicFile(3, 1, true));
    out.push_back(filledFile(6144, 0, { { 6142, { 'M', 'T', 'h' } } }));
    out.push_back(filledFile(6144, 0, { { 6140, { 0xFF, 0x51, 0x03, 0x00, 0x00 } }, { 6000, { 0xFF, 0x59, 0x02 } } }));
    out.push_back(filledFile(6144, 0, { { 6141, { 0xFF, 0x58, 0x04, 0x03 } }, { 100, { 0xFF, 0x02, 0xFF } } }));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* dir = std::getenv("SDX_FUZZ_SEEDS")) {
        int n = 0;
        for (const Bytes& seed : seeds())
            std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const FilePrefix prefix(bytes);
    analysePrefix(prefix);

    // The same bytes at the end of the prefix, where the bounds of the scan matter.
    Bytes atEnd(FilePrefix::kSize, FilePrefix::kPadding);
    const std::size_t n = std::min<std::size_t>(size, FilePrefix::kSize);
    std::copy(data + (size - n), data + size, atEnd.end() - static_cast<std::ptrdiff_t>(n));
    analysePrefix(FilePrefix(atEnd));

    CollectingSink sink;
    const std::int16_t bpm = GetBPM(prefix, sink);
    const SequenceMeasure measure = measureSequence(bytes, bpm);
    if (measure.sixteenths < 0 || measure.tracksRead > measure.declaredTracks)
        std::abort();
    if (GetTrackLength(bytes, bpm) != measure.sixteenths)
        std::abort();
    // Reading tracks together and reading them one by one, both through the fast
    // path, must give exactly what the plain byte-by-byte walk gives.
    const SequenceMeasure reference = detail::measureSequenceCarefully(bytes, bpm);
    if (!sameMeasure(reference, measure) || !sameMeasure(reference, detail::measureSequenceTrackByTrack(bytes, bpm)))
        std::abort();
    // One track over the whole input from a few starts: block edges and the careful
    // ending meet at every offset.
    for (std::size_t start : { std::size_t { 0 }, std::size_t { 1 }, size / 3 }) {
        if (start > size)
            continue;
        detail::Damage fast;
        detail::Damage careful;
        const detail::TrackResult a = detail::parseTrack(bytes, start, size, fast);
        const detail::TrackResult b = detail::parseTrackCarefully(bytes, start, size, careful);
        if (a.lastTick != b.lastTick || a.stop != b.stop || a.endOfTrack != b.endOfTrack || fast.error != careful.error
            || fast.offset != careful.offset)
            std::abort();
        // The events kept for the details: the same through the fast path.
        detail::TrackNotes fastEvents;
        detail::TrackNotes carefulEvents;
        const detail::TrackResult c = detail::parseTrackEvents(bytes, start, size, fast, fastEvents);
        const detail::TrackResult d = detail::parseTrackEventsCarefully(bytes, start, size, careful, carefulEvents);
        if (c.lastTick != a.lastTick || d.lastTick != a.lastTick || c.stop != a.stop || d.stop != a.stop
            || !sameEvents(fastEvents, carefulEvents))
            std::abort();
    }
    (void)ConvertTime(bpm, measure.sixteenths, sink);

    // The notes' fingerprint: no fault on any input, none without notes, the same
    // bytes give the same fingerprint, and it is the one the walk of its own over the
    // events gives (the value catalogues keep), also when collected while measuring.
    const MusicFingerprint music = musicFingerprint(bytes);
    if ((music.notes == 0) != (music.hash == 0) || musicFingerprint(bytes).hash != music.hash)
        std::abort();
    const MusicFingerprint kept = reference::musicFingerprint(bytes);
    MusicFingerprint measured;
    if (!sameMeasure(measureSequence(bytes, bpm, measured), measure))
        std::abort();
    if (music.hash != kept.hash || music.notes != kept.notes || measured.hash != kept.hash
        || measured.notes != kept.notes)
        std::abort();

    // The music details: what the channels hold adds up to the file's figures, and the
    // same bytes give the same details.
    const sdx::music::MusicDetails details = sdx::music::collectMusicDetails(bytes);
    std::uint64_t channelNotes = 0;
    int lastChannel = 0;
    for (const sdx::music::ChannelMusic& c : details.channels) {
        if (c.channel <= lastChannel || c.channel > 16 || c.notes == 0 || c.lowest > c.highest || c.highest > 127
            || c.programs.empty() || c.programs.size() > 128)
            std::abort();
        for (const sdx::music::ProgramUse& p : c.programs)
            if (p.program > 127 || p.bankMsb > 127 || p.bankLsb > 127)
                std::abort();
        lastChannel = c.channel;
        channelNotes += c.notes;
    }
    const bool drumChannel = std::any_of(details.channels.begin(), details.channels.end(),
        [](const sdx::music::ChannelMusic& c) { return c.channel == sdx::music::kDrumChannel; });
    if (channelNotes != details.notes || details.drums != drumChannel || details.drums != details.drumKeys.any()
        || details.polyphony > details.notes || details.trackNames.size() > sdx::music::kMaxNames
        || details.instrumentNames.size() > sdx::music::kMaxNames)
        std::abort();
    const sdx::music::MusicDetails again = sdx::music::collectMusicDetails(bytes);
    if (again.notes != details.notes || again.polyphony != details.polyphony || again.standard != details.standard
        || again.trackNames != details.trackNames || again.channels.size() != details.channels.size())
        std::abort();
    // The details from the length's walk are those of the walk of their own.
    if (!(details == sdx::music::detail::collectMusicDetailsPlainly(bytes)))
        std::abort();

    // The similarity signature: no fault on any input, the same for the same bytes, a
    // figure within 0-100 that is full for itself, and a stored form that reads back.
    const sdx::similarity::Signature signature = sdx::similarity::signatureOf(bytes);
    if (!(sdx::similarity::signatureOf(bytes) == signature))
        std::abort();
    const int self = sdx::similarity::similarity(signature, signature);
    if (self != (signature.empty() ? 0 : 100)
        || sdx::similarity::fromBytes(sdx::similarity::toBytes(signature)) != signature)
        std::abort();
    if (!(signature == sdx::similarity::detail::signatureOfPlainly(bytes)))
        std::abort();
    // The rhythm class without the division, on steps of any length the bytes make.
    if (bytes.size() >= 16) {
        std::uint64_t before = 0;
        std::uint64_t now = 0;
        std::memcpy(&before, bytes.data(), 8);
        std::memcpy(&now, bytes.data() + 8, 8);
        for (const unsigned shift : { 0u, 11u, 40u, 56u }) {
            const std::uint64_t b = std::max<std::uint64_t>(1, before >> shift);
            if (sdx::similarity::detail::rhythmClass(b, now >> shift)
                != sdx::similarity::detail::rhythmClassByDivision(b, now >> shift))
                std::abort();
        }
    }

    // The one pass gives what each gives alone.
    const sdx::similarity::FileAnalysis pass = sdx::similarity::analyseEvents(bytes, bpm);
    if (!sameMeasure(pass.measure, measure) || pass.music.hash != kept.hash || pass.music.notes != kept.notes
        || !(pass.details == details) || !(pass.signature == signature)
        || pass.picture != sdx::music::rollThumbnail(bytes))
        std::abort();
    return 0;
}
