#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

// Reading the chunk structure of Standard MIDI and RIFF files: numbers stored in a
// given byte order and chunk identifiers. The callers check that the bytes are there,
// except where a function says it does.
namespace sdx::midi::detail {

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t be32(Bytes b, std::size_t at)
{
    return std::uint32_t { b[at] } << 24 | std::uint32_t { b[at + 1] } << 16 | std::uint32_t { b[at + 2] } << 8
        | b[at + 3];
}

inline std::uint16_t be16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

inline std::uint32_t le32(Bytes b, std::size_t at)
{
    return std::uint32_t { b[at + 3] } << 24 | std::uint32_t { b[at + 2] } << 16 | std::uint32_t { b[at + 1] } << 8
        | b[at];
}

// The four-letter identifier at a position (false where the bytes end first).
inline bool idAt(Bytes b, std::size_t at, const char* id)
{
    return at + 4 <= b.size() && std::memcmp(b.data() + at, id, 4) == 0;
}

// Four letters, digits or blanks followed by a length: the start of some chunk
// (false where the bytes end first).
inline bool chunkIdAt(Bytes b, std::size_t at)
{
    if (at + 8 > b.size())
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t c = b[at + i];
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && c != ' ')
            return false;
    }
    return true;
}

// The bytes of the Standard MIDI File: the file itself (base 0), or the "data" chunk of
// a RIFF RMID file, cut where the file ends (base: its offset). An RMID file without a
// "data" chunk gives nothing (base: where the search ended).
inline std::optional<Bytes> standardFileOf(Bytes file, std::size_t& base)
{
    base = 0;
    if (!(idAt(file, 0, "RIFF") && idAt(file, 8, "RMID")))
        return file;
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint64_t length = le32(file, at + 4);
        if (idAt(file, at, "data")) {
            base = at + 8;
            const std::uint64_t end = base + length < file.size() ? base + length : file.size();
            return file.subspan(base, static_cast<std::size_t>(end) - base);
        }
        const std::uint64_t next = at + 8 + length + (length & 1);
        at = next < file.size() ? static_cast<std::size_t>(next) : file.size();
    }
    base = at;
    return std::nullopt;
}

// Finds the next "MTrk" at or behind a position (the end of the bytes when there is
// none); remembers its last answer so that repeated searches over the same stretch
// stay linear.
class TrackChunkFinder
{
public:
    explicit TrackChunkFinder(Bytes b)
        : m_bytes(b)
    {
    }
    std::size_t from(std::size_t start)
    {
        if (m_valid && start >= m_start && start <= m_found)
            return m_found;
        std::size_t at = start;
        while (at + 8 <= m_bytes.size() && !(m_bytes[at] == 'M' && idAt(m_bytes, at, "MTrk")))
            ++at;
        m_found = at + 8 <= m_bytes.size() ? at : m_bytes.size();
        m_start = start;
        m_valid = true;
        return m_found;
    }

private:
    Bytes m_bytes;
    std::size_t m_start = 0;
    std::size_t m_found = 0;
    bool m_valid = false;
};

} // namespace sdx::midi::detail
