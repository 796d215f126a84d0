#pragma once

#include "catalogue/FingerprintTable.h"
#include "music/MusicDetails.h"
#include "similarity/Signature.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace sdx::catalogue {
class Database;
}

namespace sdx::maintenance {

struct MidiFileRead;

// The values derived from a catalogued file that live beside tabData, each in tables of
// its own: what a one-time run reads a file for.
enum AnalysisPart : unsigned {
    kFingerprintPart = 1,
    kSignaturePart = 2,
    kMusicDetailsPart = 4,
};
inline constexpr unsigned kEveryAnalysisPart = kFingerprintPart | kSignaturePart | kMusicDetailsPart;

// The parts asked of one read of a file; those not asked stay empty. Made on any thread.
struct FileAnalysis
{
    qint64 size = 0; // of the bytes read
    QDateTime lastChanged;
    std::optional<catalogue::StoredFingerprint> fingerprints;
    std::optional<music::MusicDetails> musicDetails;
    std::optional<similarity::Signature> signature;
    QByteArray musicThumbnail; // the roll's small picture
};

// The small picture of the roll of a file's bytes that the catalogue keeps with its
// details (shown while the file's disk is absent); empty for bytes without a header.
QByteArray rollThumbnailOf(const std::vector<std::uint8_t>& bytes);
// The stored form of a picture already made (music::rollThumbnail).
QByteArray thumbnailBytes(const std::vector<std::uint8_t>& picture);

// Forms the parts from the bytes already read (a part that cannot be formed, for want
// of memory, stays empty).
FileAnalysis analysisOf(const MidiFileRead& file, unsigned parts);

// Stores the parts of a file read for a record that has been catalogued before. The
// fingerprints are kept with the size and time of the file read (see
// storeFileFingerprint); the details and the signature belong to the record as it is
// and are kept only when the file read is the one the record describes (its FileSize
// and LastDate), or they would count as fresh for a file that has changed since. Gives
// the parts stored; a part the store refuses is not stored, nothing is thrown.
unsigned storeReadAnalysis(const catalogue::Database& db, qint64 recordKey, const FileAnalysis& read) noexcept;

} // namespace sdx::maintenance
