#include "similarity/Signature.h"

#include "midi/ChunkBytes.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sdx::similarity {
namespace {

using midi::detail::be32;
using midi::detail::chunkIdAt;
using midi::detail::idAt;
using midi::detail::TrackNotes;
using Bytes = std::span<const std::uint8_t>;

constexpr unsigned kDrums = 9; // channel 10
// A line of more steps than kRepeats times its distinct fragments is accompaniment.
constexpr std::size_t kRepeats = 4;

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64's finaliser: every input bit moves every output bit.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

std::size_t nextTrackChunk(Bytes b, std::size_t start)
{
    for (std::size_t at = start; at + 8 <= b.size(); ++at)
        if (b[at] == 'M' && idAt(b, at, "MTrk"))
            return at;
    return b.size();
}

struct Note
{
    std::uint64_t tick;
    std::uint32_t key;
};

// A fragment met: the upper half of its hash (the lower half is where it lies) and the
// stamp of the line that last had it. 8 bytes, so that the table of a large file
// stays in the cache.
struct Slot
{
    std::uint32_t check = 0;
    std::uint32_t line = 0; // 0: never used
};

constexpr unsigned kBinBits = 7;
static_assert(std::size_t { 1 } << kBinBits == Signature::kBins);
using Minima = std::array<std::uint64_t, Signature::kBins>;

// What one line gave: its fragments with repeats, the distinct ones, those no line
// before it had, and the least hash of each bin.
struct LineFragments
{
    std::size_t steps = 0;
    std::size_t distinct = 0;
    std::uint32_t newToFile = 0;
    Minima least;
};

// The work space of one thread, kept between files so that a scan allocates nothing
// per file once it has met its largest one.
struct Scratch
{
    TrackNotes track;
    std::array<std::vector<Note>, 16> channels;
    std::array<unsigned, 16> lastTrack {}; // track that last added to a channel, + 1
    std::array<bool, 16> merged {}; // notes of a channel from more than one track
    std::vector<Slot> seen; // open addressing table of fragment hashes
    std::uint32_t stamp = 0;
    std::vector<LineFragments> lines;
};

void startNotes(Scratch& s)
{
    for (auto& c : s.channels)
        c.clear();
    s.lastTrack.fill(0);
    s.merged.fill(false);
}

// One track's notes into their channels: trackNumber counts the tracks from 1.
void addTrackNotes(Scratch& s, const TrackNotes& notes, unsigned trackNumber, std::uint64_t offset)
{
    for (const TrackNotes::Note& n : notes.notes()) {
        const unsigned channel = n.channelKey >> 7;
        if (channel == kDrums)
            continue;
        if (s.lastTrack[channel] != trackNumber) {
            s.merged[channel] = s.merged[channel] || s.lastTrack[channel] != 0;
            s.lastTrack[channel] = trackNumber;
        }
        s.channels[channel].push_back({ n.tick + offset, n.channelKey & 0x7F });
    }
}

// SMPTE time has no quarter note: half a second stands for one (120 per minute).
std::uint64_t quarterOf(std::uint16_t division)
{
    const bool smpte = division & 0x8000;
    const int framesPerSecond = smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
    const unsigned ticksPerFrame = division & 0xFF;
    return smpte ? std::max<std::uint64_t>(1, std::uint64_t(framesPerSecond) * ticksPerFrame / 2) : division;
}

// The notes of the events the length's walk kept, into their channels.
std::uint64_t collectNotes(const midi::FileEvents& events, Scratch& s)
{
    startNotes(s);
    unsigned trackNumber = 0;
    for (const midi::FileEvents::Track& track : events.tracks) {
        ++trackNumber;
        std::uint64_t offset = track.offset;
        for (const TrackNotes* piece = track.events; piece; piece = piece->next) {
            addTrackNotes(s, *piece, trackNumber, offset);
            offset += piece->nextOffset;
        }
    }
    return quarterOf(events.division);
}

// Walks the tracks as the music fingerprint does (alien chunks passed over, a track
// with a wrong length cut at the next track chunk, each track up to its first
// damage), sorting the notes into their channels. The quarter note in ticks, or 0
// for no readable header.
std::uint64_t collectNotes(Bytes file, Scratch& s)
{
    startNotes(s);
    std::size_t base = 0;
    const Bytes smf = midi::detail::standardFileOf(file, base).value_or(Bytes {});
    if (!idAt(smf, 0, "MThd") || smf.size() < 14)
        return 0;
    const std::uint32_t headerLength = be32(smf, 4);
    const unsigned format = static_cast<unsigned>(smf[8] << 8 | smf[9]);
    const unsigned declaredTracks = static_cast<unsigned>(smf[10] << 8 | smf[11]);
    const auto division = static_cast<std::uint16_t>(smf[12] << 8 | smf[13]);
    const bool smpte = division & 0x8000;
    const int framesPerSecond = smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
    const unsigned ticksPerFrame = division & 0xFF;
    if (headerLength < 6 || division == 0 || (smpte && (framesPerSecond <= 0 || ticksPerFrame == 0)))
        return 0;
    const std::uint64_t quarter = quarterOf(division);

    std::size_t pos = 8 + static_cast<std::size_t>(headerLength < 0x7FFFFFFF ? headerLength : 0x7FFFFFFF);
    if (!chunkIdAt(smf, pos) && chunkIdAt(smf, 14))
        pos = 14;
    std::uint64_t offset = 0;
    unsigned tracksRead = 0;
    while (tracksRead < declaredTracks && pos + 8 <= smf.size()) {
        const std::uint64_t declaredEnd = std::uint64_t { pos } + 8 + be32(smf, pos + 4);
        const bool endLooksRight = declaredEnd == smf.size()
            || (declaredEnd < smf.size() && chunkIdAt(smf, static_cast<std::size_t>(declaredEnd)));
        if (!idAt(smf, pos, "MTrk")) {
            pos = chunkIdAt(smf, pos) && endLooksRight ? static_cast<std::size_t>(declaredEnd)
                                                       : nextTrackChunk(smf, pos + 1);
            continue;
        }
        const std::size_t end = endLooksRight ? static_cast<std::size_t>(declaredEnd) : nextTrackChunk(smf, pos + 8);
        midi::detail::Damage damage;
        s.track.clear();
        const midi::detail::TrackResult track = midi::detail::parseTrack(smf, pos + 8, end, damage, &s.track);
        ++tracksRead;
        addTrackNotes(s, s.track, tracksRead, offset);
        if (format == 2)
            offset += track.lastTick;
        pos = end;
    }
    s.track.trim(std::size_t { 1 } << 16);
    return quarter;
}

// The rhythm class of a step that took now ticks after one of before: log2 of the
// ratio rounded, clamped to -2..2 (compared against the halfway ratios, 2^(k+1/2)).
unsigned rhythmClass(std::uint64_t before, std::uint64_t now)
{
    const double r = static_cast<double>(now) / static_cast<double>(before);
    return (r >= 0.35355339) + (r >= 0.70710678) + (r >= 1.41421356) + (r >= 2.82842712);
}

// The distinct fragments of a file's lines, in one pass: each fragment is counted
// once per line and once for the file (for the first line that has it), and each
// line keeps its own least hashes, so that which lines count can be chosen after.
// The table is kept from file to file: a slot belongs to this file when its stamp is
// at least the file's first, so that it never needs clearing.
class FragmentSet
{
public:
    FragmentSet(Scratch& s, std::size_t upTo)
        : m_s(s)
    {
        std::size_t size = 64;
        while (size < 2 * upTo)
            size <<= 1;
        if (s.seen.size() < size || s.stamp > 0xFFFF0000u) {
            s.seen.assign(std::max(size, s.seen.size()), {});
            s.stamp = 0;
        }
        m_mask = s.seen.size() - 1;
        m_first = s.stamp + 1;
        s.lines.clear();
    }

    LineFragments& startLine()
    {
        m_line = ++m_s.stamp;
        LineFragments& line = m_s.lines.emplace_back();
        line.least.fill(std::numeric_limits<std::uint64_t>::max());
        return line;
    }

    // Without a branch on what the fragment is to the line (new to the file, new to
    // the line, met before in it), which no processor can guess: only a slot of
    // another fragment is stepped over.
    void add(LineFragments& line, std::uint64_t fragment)
    {
        ++line.steps;
        const std::uint64_t hash = mix(fragment);
        const auto check = static_cast<std::uint32_t>(hash >> 32);
        Slot* const seen = m_s.seen.data();
        std::size_t at = hash & m_mask;
        while (seen[at].line >= m_first && seen[at].check != check)
            at = (at + 1) & m_mask;
        const Slot slot = seen[at];
        const bool fresh = slot.line < m_first; // free, or left from an earlier file
        line.newToFile += fresh;
        line.distinct += slot.line != m_line;
        seen[at] = { check, m_line };
        // The least hash of a bin is that of its distinct fragments, met once or more.
        std::uint64_t& least = line.least[hash >> (64 - kBinBits)];
        least = std::min(least, hash);
    }

    // The signature of the lines taken. A fragment that a line left out had first
    // goes uncounted in a line taken after it: rare (a line doubling an accompaniment
    // figure), and it only lowers the count a little.
    template <typename Taken> Signature signature(Taken taken) const
    {
        Signature out;
        Minima least;
        least.fill(std::numeric_limits<std::uint64_t>::max());
        for (const LineFragments& line : m_s.lines) {
            if (!taken(line))
                continue;
            out.fragments += line.newToFile;
            for (std::size_t i = 0; i < Signature::kBins; ++i)
                least[i] = std::min(least[i], line.least[i]);
        }
        if (out.fragments == 0)
            return {};
        constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t i = 0; i < Signature::kBins; ++i) {
            // An empty bin takes the value of the next filled one to its right, told
            // apart by the distance so that two sets agree there only when they agree
            // on that neighbour.
            std::size_t from = i;
            std::uint64_t distance = 0;
            while (least[from] == kEmpty) {
                from = (from + 1) % Signature::kBins;
                ++distance;
            }
            const std::uint64_t value = least[from] >> (48 - kBinBits);
            out.bins[i] = static_cast<std::uint16_t>(distance ? mix(value << 8 | distance) : value);
        }
        return out;
    }

private:
    Scratch& m_s;
    std::size_t m_mask = 0;
    std::uint32_t m_first = 0;
    std::uint32_t m_line = 0;
};

// The signature of the notes collected into the channels.
Signature signatureOfLines(Scratch& s, std::uint64_t quarter)
{
    if (quarter == 0)
        return {};
    const std::uint64_t together = std::max<std::uint64_t>(1, quarter / 8);

    std::size_t notes = 0;
    for (std::size_t c = 0; c < 16; ++c) {
        if (s.merged[c])
            std::stable_sort(s.channels[c].begin(), s.channels[c].end(),
                [](const Note& a, const Note& b) { return a.tick < b.tick; });
        notes += s.channels[c].size();
    }
    FragmentSet set(s, notes);
    for (const std::vector<Note>& line : s.channels) {
        if (line.empty())
            continue;
        LineFragments& fragments = set.startLine();
        const auto add = [&](std::uint64_t fragment) { set.add(fragments, fragment); };
        // The onsets of the line, each with its highest key, read as steps.
        std::uint64_t onset = 0;
        unsigned key = 0;
        bool have = false;
        bool havePrevious = false;
        std::uint64_t previousOnset = 0;
        unsigned previousKey = 0;
        std::uint64_t previousStep = 0;
        std::uint64_t shingle = 0;
        std::size_t tokens = 0;
        const auto closeOnset = [&] {
            if (havePrevious) {
                const std::uint64_t step = onset - previousOnset;
                if (previousStep != 0) {
                    const int interval = std::clamp(static_cast<int>(key) - static_cast<int>(previousKey), -24, 24);
                    const unsigned token = static_cast<unsigned>(interval + 24) * 5 + rhythmClass(previousStep, step);
                    shingle = shingle << 8 | token;
                    if (++tokens >= Signature::kShingle)
                        add(shingle & ((std::uint64_t { 1 } << (8 * Signature::kShingle)) - 1));
                }
                previousStep = step;
            }
            havePrevious = true;
            previousOnset = onset;
            previousKey = key;
        };
        for (const Note& n : line) {
            if (have && n.tick - onset < together) {
                key = std::max(key, n.key);
                continue;
            }
            if (have)
                closeOnset();
            onset = n.tick;
            key = n.key;
            have = true;
        }
        if (have)
            closeOnset();
    }
    // Lines that mostly repeat a few fragments are accompaniment (bass figures, chords
    // struck bar after bar, arpeggios): pieces of one style share them, so they count
    // only in a file that has nothing else.
    const auto melodic = [](const LineFragments& l) { return l.distinct * kRepeats >= l.steps; };
    const bool anyMelodic = std::any_of(s.lines.begin(), s.lines.end(), melodic);
    return set.signature([&](const LineFragments& l) { return !anyMelodic || melodic(l); });
}

} // namespace

Signature signatureOf(Bytes file)
{
    midi::MusicFingerprint music;
    thread_local midi::FileEvents kept; // its room is kept from file to file
    midi::FileEvents& events = kept;
    (void)midi::measureSequence(file, 120, music, events);
    return events.read ? signatureOf(events) : detail::signatureOfPlainly(file);
}

Signature signatureOf(const midi::FileEvents& events)
{
    thread_local Scratch kept;
    Scratch& s = kept;
    return signatureOfLines(s, collectNotes(events, s));
}

Signature detail::signatureOfPlainly(Bytes file)
{
    thread_local Scratch kept;
    Scratch& s = kept;
    return signatureOfLines(s, collectNotes(file, s));
}

int similarity(const Signature& a, const Signature& b)
{
    if (a.empty() || b.empty())
        return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < Signature::kBins; ++i)
        same += a.bins[i] == b.bins[i];
    const double jaccard = static_cast<double>(same) / Signature::kBins;
    const double smaller = std::min(a.fragments, b.fragments);
    double share = jaccard;
    if (smaller >= kMinFragments) {
        const double common = jaccard / (1 + jaccard) * (double(a.fragments) + double(b.fragments));
        share = std::min(1.0, common / smaller);
    }
    return static_cast<int>(std::lround(100 * std::min(1.0, share / kFullShare)));
}

std::array<std::uint64_t, kBands> bandKeys(const Signature& s)
{
    std::array<std::uint64_t, kBands> keys {};
    for (std::size_t band = 0; band < kBands; ++band) {
        std::uint64_t k = band;
        for (std::size_t row = 0; row < kRows; ++row)
            k = mix(k << 32 ^ s.bins[band * kRows + row] ^ k);
        // Kept within SQLite's signed 64-bit integers.
        keys[band] = k >> 1;
    }
    return keys;
}

std::vector<std::uint8_t> toBytes(const Signature& s)
{
    std::vector<std::uint8_t> out;
    out.reserve(kStoredSize);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(s.fragments >> shift));
    for (std::uint16_t v : s.bins) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

std::optional<Signature> fromBytes(Bytes bytes)
{
    if (bytes.size() != kStoredSize)
        return std::nullopt;
    Signature s;
    s.fragments = midi::detail::le32(bytes, 0);
    for (std::size_t i = 0; i < Signature::kBins; ++i)
        s.bins[i] = static_cast<std::uint16_t>(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8);
    return s;
}

} // namespace sdx::similarity
