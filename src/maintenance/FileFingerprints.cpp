#include "maintenance/FileFingerprints.h"

#include "maintenance/MidiFileRead.h"
#include "midi/MusicFingerprint.h"
#include "platform/AppError.h"

#include <xxhash.h>

namespace sdx::maintenance {

QString contentHash(std::span<const std::uint8_t> bytes)
{
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash); // big-endian: the same text on every machine
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex());
}

catalogue::StoredFingerprint fingerprintsOf(std::span<const std::uint8_t> bytes)
{
    catalogue::StoredFingerprint out;
    out.contentHash = contentHash(bytes);
    const midi::MusicFingerprint music = midi::musicFingerprint(bytes);
    out.musicNotes = music.notes;
    if (music.notes > 0)
        out.musicHash = static_cast<qint64>(music.hash); // the same 64 bits, as the store keeps them
    return out;
}

bool keepFingerprints(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file) noexcept
{
    try {
        catalogue::storeFingerprint(db, recordKey, fingerprintsOf(file.bytes));
        return true;
    } catch (const std::exception&) { // AppError from the store, or no memory
        return false;
    }
}

} // namespace sdx::maintenance
