#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sdx::midi {

// The first 6144 bytes of a file, positions counted from 1. Behind the end of a
// shorter file the prefix holds spaces (0x20). A position outside 1..6144 lies
// "behind the prefix": at() gives nothing there instead of reading out of bounds, and
// the caller reports that as its failure.
class FilePrefix
{
public:
    static constexpr int kSize = 6144;
    static constexpr std::uint8_t kPadding = 0x20;

    FilePrefix(); // all spaces
    explicit FilePrefix(std::span<const std::uint8_t> fileStart);

    static bool inside(long position) { return position >= 1 && position <= kSize; }
    std::optional<std::uint8_t> at(long position) const
    {
        if (!inside(position))
            return std::nullopt;
        return m_bytes[static_cast<std::size_t>(position - 1)];
    }
    // Only for positions known to be inside.
    std::uint8_t byte(long position) const { return m_bytes[static_cast<std::size_t>(position - 1)]; }
    const std::uint8_t* data() const { return m_bytes.data(); }

private:
    std::array<std::uint8_t, kSize> m_bytes;
};

} // namespace sdx::midi
