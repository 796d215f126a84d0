#include "midi/MetaEvents.h"

#include "midi/MarkerScan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace sdx::midi {
namespace {

void reportBehindPrefix(FailureSink& sink, const char* tagText)
{
    sink.report({ failure::SubscriptOutOfRange, failureDescription(failure::SubscriptOutOfRange), tagText });
}

// Expects the upper-case digits FormatByte writes; an empty string gives 0.
unsigned hexValue(const std::string& digits)
{
    unsigned value = 0;
    for (char c : digits)
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    return value;
}

// Whether the value bytes behind a found marker can be looked at: F+2 must lie before
// the last position of the prefix.
bool markerUsable(const ScanResult& scan)
{
    return scan.found() && scan.position + 2 < FilePrefix::kSize;
}

} // namespace

std::string FormatByte(const FilePrefix& prefix, long position, FailureSink& sink)
{
    const std::optional<std::uint8_t> value = prefix.at(position);
    if (!value) {
        reportBehindPrefix(sink, tag::FormatByte);
        return {};
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return { kDigits[*value >> 4], kDigits[*value & 0x0F] };
}

std::int16_t GetBPM(const FilePrefix& prefix, FailureSink& sink)
{
    const ScanResult scan = scanForMarker(prefix, marker::Tempo);
    if (!markerUsable(scan))
        return kDefaultTempo;
    // F is 6141 at most, so F+3 is always readable. At 6141 the other two bytes lie behind the
    // prefix: two failures are reported and the first byte alone forms the number.
    const long f = scan.position;
    // Bytes behind the prefix give no digits; the number is formed from the rest.
    const std::string digits
        = FormatByte(prefix, f + 3, sink) + FormatByte(prefix, f + 4, sink) + FormatByte(prefix, f + 5, sink);
    const unsigned microsPerQuarter = hexValue(digits);
    if (microsPerQuarter == 0) {
        sink.report({ failure::DivisionByZero, failureDescription(failure::DivisionByZero), tag::GetBPM });
        return 0;
    }
    // The bytes 07 A1 20 give 500000 microseconds per quarter note, hence 120; fractions are cut
    // off. The check for zero above must stay ahead of this integer division.
    const unsigned bpm = 60000000u / microsPerQuarter;
    return bpm > 400 ? kDefaultTempo : static_cast<std::int16_t>(bpm);
}

std::string powerOfTwoText(unsigned exponent)
{
    // Up to 2^49 the number has at most 15 digits and is written out. From 2^50 on it is shown
    // with 15 significant digits and an exponent: 1.12589990684262E+15.
    if (exponent < 50)
        return std::to_string(std::uint64_t { 1 } << exponent);
    std::array<char, 64> buffer {};
    std::snprintf(buffer.data(), buffer.size(), "%.14E", std::ldexp(1.0, static_cast<int>(exponent)));
    std::string text(buffer.data());
    const std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    // The digit before the decimal point is never zero, so the loop stops at the point at the
    // latest and cannot empty the string.
    while (mantissa.back() == '0')
        mantissa.pop_back();
    if (mantissa.back() == '.')
        mantissa.pop_back();
    mantissa.append(text, e, std::string::npos);
    return mantissa;
}

std::string GetTimeSign(const FilePrefix& prefix, FailureSink& sink)
{
    const ScanResult scan = scanForMarker(prefix, marker::TimeSignature);
    if (!markerUsable(scan))
        return kDefaultTimeSign;
    const std::optional<std::uint8_t> numerator = prefix.at(scan.position + 3);
    const std::optional<std::uint8_t> denominatorPower = prefix.at(scan.position + 4);
    if (!numerator || !denominatorPower) {
        reportBehindPrefix(sink, tag::GetTimeSign);
        return {};
    }
    // A numerator byte of 4 and a power of 2 give " 4 / 4", with the leading blank as part of the
    // value.
    std::string text(" ");
    text.append(std::to_string(*numerator)).append(" / ").append(powerOfTwoText(*denominatorPower));
    return text;
}

std::string keyName(std::uint8_t sharpsOrFlats, std::uint8_t mode)
{
    struct Key
    {
        const char* major;
        const char* minor;
    };
    // Index: the byte taken as a signed count, -7 (249) to +7.
    static constexpr Key kKeys[15] = {
        { "Ces major", "As minor" }, // -7
        { "Ges major", "Es minor" }, // -6
        { "Des major", "B minor" }, // -5
        { "As major", "F minor" }, // -4
        { "Es major", "C minor" }, // -3
        { "B/H major", "G minor" }, // -2
        { "F major", "D minor" }, // -1
        { "C major", "A minor" }, // 0
        { "G major", "E minor" }, // +1
        { "D major", "H/B minor" }, // +2
        { "A major", "Fis minor" }, // +3
        { "E major", "Cis minor" }, // +4
        { "H major", "Gis minor" }, // +5
        { "Fis major", "Dis minor" }, // +6
        { "Cis major", "Ais minor" }, // +7
    };
    // 253 becomes -3 and selects entry 4, "Es major". Bytes from 8 to 248 become 99, which marks
    // them as outside the table and keeps them from being used as an index.
    const int count = sharpsOrFlats <= 7 ? sharpsOrFlats : (sharpsOrFlats >= 249 ? sharpsOrFlats - 256 : 99);
    if (count == 99)
        return "no KeySign";
    const Key& key = kKeys[count + 7];
    // Any mode byte other than 0 counts as minor.
    return mode == 0 ? key.major : key.minor;
}

std::string GetKeySign(const FilePrefix& prefix, FailureSink& sink)
{
    const ScanResult scan = scanForMarker(prefix, marker::KeySignature);
    if (!markerUsable(scan))
        return kDefaultKeySign;
    // The scan stands on F+2 when the value bytes behind it are read.
    const long scanPosition = scan.position + 2;
    const std::optional<std::uint8_t> sharpsOrFlats = prefix.at(scanPosition + 1);
    const std::optional<std::uint8_t> mode = prefix.at(scanPosition + 2);
    if (!sharpsOrFlats || !mode) {
        // The description starts with the scan position and the failure number: a marker at 6141
        // gives "6143 * 9Subscript out of range".
        const int number = failure::SubscriptOutOfRange;
        sink.report(
            { number, std::to_string(scanPosition) + " * " + std::to_string(number) + failureDescription(number),
                tag::GetKeySign });
        return {};
    }
    return keyName(*sharpsOrFlats, *mode);
}

std::string GetCopyright(const FilePrefix& prefix, FailureSink& sink)
{
    // A found two-byte marker starts at 6142 at most, so the length byte at F+2 is inside the
    // prefix and markerUsable is not needed.
    const ScanResult scan = scanForMarker(prefix, marker::Copyright);
    if (!scan.found())
        return kNoCopyright;
    const long first = scan.position + 3;
    // The length is one byte; a variable-length quantity is not decoded.
    const long length = static_cast<long>(hexValue(FormatByte(prefix, scan.position + 2, sink)));
    // Both ends are inclusive: F = 100 and length 5 give positions 103 to 107. A text running past
    // the prefix is cut at 6144, and one that would start behind it is empty.
    const long last = std::min<long>(first + length - 1, FilePrefix::kSize);
    if (length == 0 || first > last)
        return {};
    // The bytes are copied as they stand, without any character conversion.
    return std::string(
        reinterpret_cast<const char*>(prefix.data()) + (first - 1), static_cast<std::size_t>(last - first + 1));
}

} // namespace sdx::midi
