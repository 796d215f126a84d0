#include "maintenance/FileFingerprints.h"

#include "catalogue/MusicTable.h"
#include "maintenance/FileAnalysis.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/SimilarFinder.h"
#include "midi/MusicFingerprint.h"
#include "music/MusicDetails.h"
#include "platform/AppError.h"
#include "similarity/FileAnalysis.h"

#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

namespace sdx::maintenance {

QString contentHash(std::span<const std::uint8_t> bytes)
{
#if defined(__x86_64__)
    // The widest vector instructions of the processor running it (the build's own
    // are those of every x86-64); the same hash whichever the library picks.
    const XXH128_hash_t hash = XXH3_128bits_dispatch(bytes.data(), bytes.size());
#else
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
#endif
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash); // big-endian: the same text on every machine
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest).toHex());
}

catalogue::StoredFingerprint fingerprintsOf(std::span<const std::uint8_t> bytes)
{
    return fingerprintsOf(bytes, midi::musicFingerprint(bytes));
}

catalogue::StoredFingerprint fingerprintsOf(std::span<const std::uint8_t> bytes, const midi::MusicFingerprint& music)
{
    catalogue::StoredFingerprint out;
    out.contentHash = contentHash(bytes);
    out.musicNotes = music.notes;
    if (music.notes > 0)
        out.musicHash = static_cast<qint64>(music.hash); // the same 64 bits, as the store keeps them
    return out;
}

namespace {

template <typename Fingerprints>
bool keep(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file,
    const Fingerprints& fingerprints) noexcept
{
    bool kept = false;
    try {
        catalogue::storeFingerprint(db, recordKey, fingerprints());
        kept = true;
    } catch (const std::exception&) { // AppError from the store, or no memory
    }
    try {
        // Details and signature from one walk over the same bytes.
        similarity::FileAnalysis whole = similarity::analyseEvents(file.bytes, 120);
        catalogue::storeMusic(db, recordKey, whole.details, thumbnailBytes(whole.picture));
        storeSignature(db, recordKey, whole.signature);
    } catch (const std::exception&) {
    }
    return kept;
}

} // namespace

bool keepFingerprints(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file) noexcept
{
    return keep(db, recordKey, file, [&] { return fingerprintsOf(file.bytes); });
}

bool keepFingerprints(const catalogue::Database& db, qint64 recordKey, const MidiFileRead& file,
    const midi::MusicFingerprint& music) noexcept
{
    return keep(db, recordKey, file, [&] { return fingerprintsOf(file.bytes, music); });
}

} // namespace sdx::maintenance
