#include "midi/NoteHash.h"

namespace sdx::midi::detail {
namespace {

constexpr std::uint64_t kUnitsPerQuarter = 960;
constexpr std::uint64_t kUnitsPerSecond = 1000;

// The finaliser of SplitMix64 (Steele, Lea and Flood): every input bit changes about
// half of the output bits, so sums of mixed values do not cancel by accident.
constexpr std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

} // namespace

NoteHash::NoteHash(std::uint16_t division)
    : m_smpte(division & 0x8000)
{
    const int framesPerSecond = m_smpte ? -static_cast<std::int8_t>(division >> 8) : 0;
    const std::uint64_t ticksPerFrame = division & 0xFFu;
    if (!m_smpte) {
        m_units = kUnitsPerQuarter;
        m_ticks = division;
    } else if (framesPerSecond == 29) { // 29.97: 2997 frames in 100 seconds
        m_units = kUnitsPerSecond * 100;
        m_ticks = 2997 * ticksPerFrame;
    } else {
        m_units = kUnitsPerSecond;
        m_ticks = static_cast<std::uint64_t>(framesPerSecond) * ticksPerFrame;
    }
    m_factor = m_units % m_ticks == 0 ? m_units / m_ticks : 0;
}

void NoteHash::addTrack(const TrackNotes& track, std::uint64_t offset)
{
    for (const TrackNotes* piece = &track; piece; piece = piece->next) {
        addPiece(*piece, offset);
        offset += piece->nextOffset;
    }
}

void NoteHash::addPiece(const TrackNotes& track, std::uint64_t offset)
{
    std::uint64_t sum = 0;
    if (m_factor) { // the usual resolutions (96, 120, 192, 240, 480, 960)
        for (const TrackNotes::Note& n : track.notes())
            sum += mix((offset + n.tick) * m_factor << 11 | n.channelKey);
    } else {
        // Without overflow for any tick a file can hold: the quotient part wraps only
        // beyond 2^54 units, far past any real sequence, and the same way for every file.
        for (const TrackNotes::Note& n : track.notes()) {
            const std::uint64_t tick = offset + n.tick;
            const std::uint64_t whole = tick / m_ticks;
            const std::uint64_t rest = tick % m_ticks;
            const std::uint64_t time = whole * m_units + (rest * m_units * 2 + m_ticks) / (2 * m_ticks);
            sum += mix(time << 11 | n.channelKey);
        }
    }
    m_sum += sum;
    m_count += static_cast<std::uint32_t>(track.notes().size());
}

MusicFingerprint NoteHash::result() const
{
    if (m_count == 0)
        return {};
    const std::uint64_t kind = m_smpte ? 0x5350u : 0x5051u; // the two time scales never meet
    std::uint64_t hash = mix(m_sum ^ mix(std::uint64_t { m_count } << 16 | kind));
    if (hash == 0)
        hash = 1; // 0 means no fingerprint
    return { hash, m_count };
}

} // namespace sdx::midi::detail
