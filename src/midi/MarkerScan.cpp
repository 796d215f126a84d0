#include "midi/MarkerScan.h"

#include <cstring>

namespace sdx::midi {

ScanResult scanForMarker(const FilePrefix& prefix, std::span<const std::uint8_t> marker)
{
    constexpr long kSize = FilePrefix::kSize;
    const std::uint8_t* data = prefix.data();
    long p = 1;
    while (p <= kSize) {
        // Step to the next byte equal to the first marker byte.
        const void* hit = std::memchr(data + (p - 1), marker[0], static_cast<std::size_t>(kSize - p + 1));
        if (!hit)
            return { ScanResult::Kind::NotFound, kSize + 1 };
        p = static_cast<const std::uint8_t*>(hit) - data + 1;

        long q = p + 1;
        if (q >= kSize) // the only bound of the scan
            return { ScanResult::Kind::NotFound, q };
        bool matched = prefix.byte(q) == marker[1];
        for (std::size_t i = 2; matched && i < marker.size(); ++i) {
            q = p + static_cast<long>(i);
            if (!FilePrefix::inside(q))
                return { ScanResult::Kind::BehindPrefix, q };
            matched = prefix.byte(q) == marker[i];
        }
        if (matched)
            return { ScanResult::Kind::Found, p };
        p = q + 1; // go on behind the byte that broke the match
    }
    return { ScanResult::Kind::NotFound, p };
}

} // namespace sdx::midi
