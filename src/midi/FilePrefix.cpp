/*
 * Fills the fixed-size prefix with spaces, then copies at most the first 6144 file bytes over
 * them.
 */
#include "midi/FilePrefix.h"

#include <algorithm>

namespace sdx::midi {

FilePrefix::FilePrefix()
{
    m_bytes.fill(kPadding);
}

FilePrefix::FilePrefix(std::span<const std::uint8_t> fileStart)
    : FilePrefix()
{
    const std::size_t n = std::min<std::size_t>(fileStart.size(), kSize);
    std::copy_n(fileStart.begin(), n, m_bytes.begin());
}

} // namespace sdx::midi
