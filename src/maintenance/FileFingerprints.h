#pragma once

#include "catalogue/FingerprintTable.h"
#include "midi/MusicFingerprint.h"

#include <cstdint>
#include <span>

namespace sdx::catalogue {
class Database;
}

namespace sdx::maintenance {

struct MidiFileRead;

// 32 hex digits: the XXH3 128-bit hash of the bytes.
QString contentHash(std::span<const std::uint8_t> bytes);

// Both fingerprints of a file from the bytes already read for its analysis.
catalogue::StoredFingerprint fingerprintsOf(std::span<const std::uint8_t> bytes);

// The same with the music fingerprint the analysis collected while it measured the
// sequence (midi::measureSequence with the fingerprint): no second walk over the events.
catalogue::StoredFingerprint fingerprintsOf(std::span<const std::uint8_t> bytes, const midi::MusicFingerprint& music);

// Keeps the fingerprints of a record whose analysis values were just written from
// these bytes (adding a file, a scan, the update run), and its music details and
// similarity signature from the same bytes. A store that refuses is not an error of the
// file: the record then has none until a one-time run reads it again. Gives whether the
// fingerprints were stored.
bool keepFingerprints(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file) noexcept;
// The same with the music fingerprint the analysis collected (see fingerprintsOf).
bool keepFingerprints(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file,
    const midi::MusicFingerprint& music) noexcept;

} // namespace sdx::maintenance
