#include "midi/HeaderValues.h"

#include "midi/MarkerScan.h"

namespace sdx::midi {
namespace {

// Position of a header byte: relative to the marker when it was found, relative to
// the scan's end position (6144 or more) otherwise, as the program always did.
long headerBytePosition(const ScanResult& scan, long behindMarker, long behindEnd)
{
    return scan.position + (scan.found() ? behindMarker : behindEnd);
}

void reportBehindPrefix(FailureSink& sink, const char* tagText)
{
    sink.report({ failure::SubscriptOutOfRange, failureDescription(failure::SubscriptOutOfRange), tagText });
}

} // namespace

std::int16_t GetMidiType(const FilePrefix& prefix, FailureSink& sink)
{
    const ScanResult scan = scanForMarker(prefix, marker::Header);
    if (scan.kind == ScanResult::Kind::BehindPrefix) {
        reportBehindPrefix(sink, tag::GetMidiType);
        return 0;
    }
    const long position = headerBytePosition(scan, 9, 6);
    if (position >= FilePrefix::kSize)
        return 0;
    return prefix.byte(position);
}

std::int16_t GetTracks(const FilePrefix& prefix, FailureSink& sink)
{
    const ScanResult scan = scanForMarker(prefix, marker::Header);
    if (scan.kind == ScanResult::Kind::BehindPrefix) {
        reportBehindPrefix(sink, tag::GetTracks);
        return 0;
    }
    const long position = headerBytePosition(scan, 11, 8);
    if (position >= FilePrefix::kSize)
        return 1;
    const std::int16_t declared = prefix.byte(position);
    return declared > 1 ? static_cast<std::int16_t>(declared - 1) : declared;
}

} // namespace sdx::midi
