#include "similarity/Signature.h"

#include "midi/ChunkBytes.h"
#include "midi/SequenceLength.h"
#include "midi/TrackParser.h"
#include "similarity/RhythmClass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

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
    // A channel that one track plays alone, and that track nothing else: read in place.
    std::array<const midi::FileEvents::Track*, 16> inPlace {};
    std::array<std::size_t, 16> inPlaceNotes {};
    std::vector<std::uint32_t> trackChannels; // of each track, a bit per channel
    std::vector<Slot> seen; // open addressing table of fragment hashes
    std::uint32_t stamp = 0;
    std::vector<LineFragments> lines;
    std::vector<Note> onsets; // of the line at hand
    std::vector<std::uint8_t> tokens; // of its steps
    std::vector<std::uint64_t> hashes; // of its fragments, with repeats
};

void startNotes(Scratch& s)
{
    for (auto& c : s.channels)
        c.clear();
    s.lastTrack.fill(0);
    s.merged.fill(false);
    s.inPlace.fill(nullptr);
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

// The notes of the events the length's walk kept, into their channels. Sequencers
// mostly write one channel per track: such a channel is left where the walk put it
// (Scratch::inPlace), since copying each note cost more than reading its line.
std::uint64_t collectNotes(const midi::FileEvents& events, Scratch& s)
{
    startNotes(s);
    s.trackChannels.clear();
    std::uint32_t once = 0;
    std::uint32_t more = 0;
    for (const midi::FileEvents::Track& track : events.tracks) {
        // The bits that all notes have and any note has: one channel when its bits agree.
        std::uint32_t all = ~0u;
        std::uint32_t any = 0;
        for (const TrackNotes* piece = track.events; piece; piece = piece->next)
            for (const TrackNotes::Note& n : piece->notes()) {
                all &= n.channelKey;
                any |= n.channelKey;
            }
        const bool none = all == ~0u && any == 0;
        const bool one = !none && ((all ^ any) >> 7) == 0;
        std::uint32_t channels = one ? 1u << (any >> 7) : 0;
        if (!none && !one)
            for (const TrackNotes* piece = track.events; piece; piece = piece->next)
                for (const TrackNotes::Note& n : piece->notes())
                    channels |= 1u << (n.channelKey >> 7);
        s.trackChannels.push_back(channels);
        more |= once & channels;
        once |= channels;
    }
    unsigned trackNumber = 0;
    for (const midi::FileEvents::Track& track : events.tracks) {
        const std::uint32_t channels = s.trackChannels[trackNumber++];
        const std::uint32_t melodic = channels & ~(1u << kDrums);
        if (melodic == 0)
            continue;
        if (channels == melodic && (melodic & (melodic - 1)) == 0 && (more & melodic) == 0) {
            const auto channel = static_cast<unsigned>(std::countr_zero(melodic));
            s.inPlace[channel] = &track;
            std::size_t notes = 0;
            for (const TrackNotes* piece = track.events; piece; piece = piece->next)
                notes += piece->notes().size();
            s.inPlaceNotes[channel] = notes;
            continue;
        }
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
        // At most a quarter full: each probe that steps over another fragment's slot
        // costs a mispredicted branch, and at half full they cost a tenth of the time.
        std::size_t size = 64;
        while (size < 4 * upTo)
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
        insert(line, mix(fragment));
    }

    // add for the hashes of a line's fragments in their order, once their bins' least
    // hashes are taken: the table in a pass of its own, so that a probe stepping over a
    // slot (which no processor guesses) holds up no hashing.
    void addAll(LineFragments& line, std::span<const std::uint64_t> hashes)
    {
        Slot* const seen = m_s.seen.data();
        const std::size_t mask = m_mask;
        const std::uint32_t first = m_first;
        const std::uint32_t stamp = m_line;
        std::size_t distinct = 0;
        std::uint32_t newToFile = 0;
        const std::size_t n = hashes.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t hash = hashes[i];
            const auto check = static_cast<std::uint32_t>(hash >> 32);
            std::size_t at = hash & mask;
            while (seen[at].line >= first && seen[at].check != check)
                at = (at + 1) & mask;
            const Slot slot = seen[at];
            newToFile += slot.line < first;
            distinct += slot.line != stamp;
            seen[at] = { check, stamp };
        }
        line.steps += hashes.size();
        line.distinct += distinct;
        line.newToFile += newToFile;
    }

private:
    void insert(LineFragments& line, std::uint64_t hash)
    {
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

public:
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

// Notes of a channel from several tracks into time order; the number of notes.
std::size_t orderChannels(Scratch& s)
{
    std::size_t notes = 0;
    for (std::size_t c = 0; c < 16; ++c) {
        if (s.merged[c])
            std::stable_sort(s.channels[c].begin(), s.channels[c].end(),
                [](const Note& a, const Note& b) { return a.tick < b.tick; });
        notes += s.channels[c].size();
    }
    return notes;
}

// Lines that mostly repeat a few fragments are accompaniment (bass figures, chords
// struck bar after bar, arpeggios): pieces of one style share them, so they count
// only in a file that has nothing else.
Signature signatureOfMelodicLines(const FragmentSet& set, const Scratch& s)
{
    const auto melodic = [](const LineFragments& l) { return l.distinct * kRepeats >= l.steps; };
    const bool anyMelodic = std::any_of(s.lines.begin(), s.lines.end(), melodic);
    return set.signature([&](const LineFragments& l) { return !anyMelodic || melodic(l); });
}

// The onsets of a line, fed its notes in time order: each onset at its first note's
// tick with the highest key of the notes starting within together of it. Without a
// branch on whether a note joins the onset before, which follows the music and no
// processor guesses: every note writes the onset it belongs to.
class Onsets
{
public:
    Onsets(Note* out, std::uint64_t together)
        : m_out(out)
        , m_together(together)
    {
    }

    template <typename N, typename KeyOf> void add(std::span<const N> notes, std::uint64_t offset, KeyOf keyOf)
    {
        if (notes.empty())
            return;
        if (m_last == kNone) // the first note starts an onset
            m_onset = notes[0].tick + offset - m_together;
        std::uint64_t onset = m_onset;
        std::uint32_t key = m_key;
        std::size_t last = m_last;
        Note* const out = m_out;
        for (const N& n : notes) {
            const std::uint64_t tick = n.tick + offset;
            const bool starts = tick - onset >= m_together;
            last += starts;
            onset = starts ? tick : onset;
            key = starts ? keyOf(n) : std::max(key, keyOf(n));
            out[last] = { onset, key };
        }
        m_onset = onset;
        m_key = key;
        m_last = last;
    }

    std::size_t count() const { return m_last + 1; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    Note* m_out;
    std::uint64_t m_together;
    std::uint64_t m_onset = 0;
    std::uint32_t m_key = 0;
    std::size_t m_last = kNone;
};

// The interval's part of a token by the key difference + 127: clamped to two octaves.
constexpr std::array<std::uint8_t, 255> kIntervalParts = [] {
    std::array<std::uint8_t, 255> parts {};
    for (int d = -127; d <= 127; ++d)
        parts[static_cast<std::size_t>(d + 127)] = static_cast<std::uint8_t>((std::clamp(d, -24, 24) + 24) * 5);
    return parts;
}();

// The token of a step: the interval from the onset before, and the rhythm class of its
// time against the step before.
unsigned tokenOf(unsigned key, unsigned keyBefore, std::uint64_t step, std::uint64_t stepBefore)
{
    return kIntervalParts[key + 127 - keyBefore] + detail::rhythmClass(stepBefore, step);
}

// The signature of the notes collected into the channels, each line read in passes
// that each do one thing: its onsets, the hashes of its fragments, then the table.
Signature signatureOfLines(Scratch& s, std::uint64_t quarter)
{
    if (quarter == 0)
        return {};
    const std::uint64_t together = std::max<std::uint64_t>(1, quarter / 8);
    static_assert(Signature::kShingle == 3); // fragments of three tokens

    std::size_t notes = orderChannels(s);
    for (std::size_t c = 0; c < 16; ++c)
        notes += s.inPlace[c] ? s.inPlaceNotes[c] : 0;
    FragmentSet set(s, notes);
    for (std::size_t c = 0; c < 16; ++c) {
        const midi::FileEvents::Track* const track = s.inPlace[c];
        const std::vector<Note>& line = s.channels[c];
        const std::size_t lineNotes = track ? s.inPlaceNotes[c] : line.size();
        if (lineNotes == 0)
            continue;
        LineFragments& fragments = set.startLine();
        if (s.onsets.size() < lineNotes)
            s.onsets.resize(lineNotes);
        Onsets onsetsOfLine(s.onsets.data(), together);
        if (track) {
            std::uint64_t offset = track->offset;
            for (const TrackNotes* piece = track->events; piece; piece = piece->next) {
                onsetsOfLine.add(piece->notes(), offset, [](const TrackNotes::Note& n) { return n.channelKey & 0x7F; });
                offset += piece->nextOffset;
            }
        } else {
            onsetsOfLine.add(std::span<const Note>(line), 0, [](const Note& n) { return n.key; });
        }
        const std::size_t count = onsetsOfLine.count();
        if (count <= 4)
            continue;
        const Note* const onsets = s.onsets.data();
        if (s.hashes.size() < count - 4)
            s.hashes.resize(count - 4);
        std::uint64_t* const hashes = s.hashes.data();
        // The tokens of the steps into onsets 2 and on, then the fragments of three.
        if (s.tokens.size() < count)
            s.tokens.resize(count);
        std::uint8_t* const tokens = s.tokens.data();
        std::uint64_t tick = onsets[1].tick;
        unsigned key = onsets[1].key;
        std::uint64_t step = onsets[1].tick - onsets[0].tick;
        for (std::size_t j = 2; j < count; ++j) {
            const std::uint64_t stepNow = onsets[j].tick - tick;
            tokens[j] = static_cast<std::uint8_t>(tokenOf(onsets[j].key, key, stepNow, step));
            tick = onsets[j].tick;
            key = onsets[j].key;
            step = stepNow;
        }
        std::uint64_t* const least = fragments.least.data();
        for (std::size_t j = 4; j < count; ++j) {
            const std::uint64_t fragment
                = std::uint64_t { tokens[j - 2] } << 16 | unsigned { tokens[j - 1] } << 8 | tokens[j];
            const std::uint64_t hash = mix(fragment);
            hashes[j - 4] = hash;
            // The least hash of a bin is that of its distinct fragments, met once or more.
            std::uint64_t& bin = least[hash >> (64 - kBinBits)];
            bin = std::min(bin, hash);
        }
        set.addAll(fragments, { hashes, count - 4 });
    }
    return signatureOfMelodicLines(set, s);
}

// signatureOfLines note by note and step by step, as the signatures were first made:
// the reference the passes are checked against.
Signature signatureOfLinesStepByStep(Scratch& s, std::uint64_t quarter)
{
    if (quarter == 0)
        return {};
    const std::uint64_t together = std::max<std::uint64_t>(1, quarter / 8);

    FragmentSet set(s, orderChannels(s));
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
                    const unsigned token
                        = static_cast<unsigned>(interval + 24) * 5 + detail::rhythmClassByDivision(previousStep, step);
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
    return signatureOfMelodicLines(set, s);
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

// Gives back the room a very large file took, so that a thread keeps a few MB at most.
void trim(Scratch& s)
{
    constexpr std::size_t kKeptNotes = std::size_t { 1 } << 16;
    if (s.seen.size() > 4 * kKeptNotes) {
        std::exchange(s.seen, {});
        s.stamp = 0;
    }
    const auto trimVector = [](auto& v) {
        if (v.capacity() > kKeptNotes)
            std::exchange(v, {});
    };
    for (std::vector<Note>& channel : s.channels)
        trimVector(channel);
    trimVector(s.onsets);
    trimVector(s.tokens);
    trimVector(s.hashes);
}

Signature signatureOf(const midi::FileEvents& events)
{
    thread_local Scratch kept;
    Scratch& s = kept;
    const Signature signature = signatureOfLines(s, collectNotes(events, s));
    trim(s);
    return signature;
}

Signature detail::signatureOfPlainly(Bytes file)
{
    thread_local Scratch kept;
    Scratch& s = kept;
    const Signature signature = signatureOfLinesStepByStep(s, collectNotes(file, s));
    trim(s);
    return signature;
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
