/*
 * Turns the raw bytes of a name or other text in a file into UTF-8. The text is first cut at its
 * NUL, then checked as a whole: one invalid sequence anywhere sends all of it through the
 * Windows-1252 table. The check and the cut to maxBytes both step by the same sequence lengths, so
 * they agree on where characters start.
 */
#include "music/FileText.h"

#include <algorithm>

namespace sdx::music {
namespace {

// 0x80 to 0x9F; every other byte is the Unicode character of the same number.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Has no four-byte form: the largest value passed in is 0x2122, from the table. 0x20AC becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence starting at i, or 0 where it is not valid.
std::size_t utf8SequenceAt(std::span<const std::uint8_t> b, std::size_t i)
{
    const std::uint8_t c = b[i];
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    // The range allowed for the second byte, narrowed below for the lead bytes E0, ED, F0 and F4;
    // later bytes need only the plain 80 to BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Needs i < b.size(), or the subtraction would wrap.
    if (b.size() - i < length)
        return 0;
    if (b[i + 1] < low || b[i + 1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((b[i + k] & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

bool isValidUtf8(std::span<const std::uint8_t> bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8SequenceAt(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string textFromFile(std::span<const std::uint8_t> bytes, std::size_t maxBytes)
{
    const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t { 0 });
    bytes = bytes.first(static_cast<std::size_t>(nul - bytes.begin()));
    std::string out;
    if (isValidUtf8(bytes)) {
        std::size_t end = 0;
        while (end < bytes.size()) {
            const std::size_t n = utf8SequenceAt(bytes, end);
            // With maxBytes 4, "abc" and a two-byte character stop at 3, as 3 + 2 exceeds 4.
            if (end + n > maxBytes)
                break;
            end += n;
        }
        out.assign(reinterpret_cast<const char*>(bytes.data()), end);
        return out;
    }
    // Limits the bytes read, not those written: one byte can become three.
    bytes = bytes.first(std::min(bytes.size(), maxBytes));
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes)
        appendUtf8(out, b >= 0x80 && b <= 0x9F ? kHigh1252[b - 0x80] : char32_t { b });
    return out;
}

} // namespace sdx::music
