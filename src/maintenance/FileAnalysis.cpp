#include "maintenance/FileAnalysis.h"

#include "catalogue/Database.h"
#include "catalogue/DateNumber.h"
#include "catalogue/MusicTable.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/SimilarFinder.h"
#include "music/RollThumbnail.h"
#include "similarity/FileAnalysis.h"

#include <QSqlQuery>
#include <QVariant>

namespace sdx::maintenance {
namespace {

// Whether the record still describes the file read: its size and, when it has one, its
// date.
bool recordIsOf(const catalogue::Database& db, qint64 recordKey, const FileAnalysis& read)
{
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    catalogue::Database::prepare(
        query, QStringLiteral("SELECT \"FileSize\", \"LastDate\" FROM \"tabData\" WHERE \"RecordKey\" = ?"));
    query.addBindValue(recordKey);
    catalogue::Database::exec(query);
    if (!query.next() || query.value(0).isNull() || query.value(0).toLongLong() != read.size)
        return false;
    const QVariant date = query.value(1);
    return date.isNull() || catalogue::fromDateNumber(date.toDouble()) == read.lastChanged;
}

} // namespace

QByteArray rollThumbnailOf(const std::vector<std::uint8_t>& bytes)
{
    return thumbnailBytes(music::rollThumbnail(bytes));
}

QByteArray thumbnailBytes(const std::vector<std::uint8_t>& picture)
{
    return QByteArray(reinterpret_cast<const char*>(picture.data()), static_cast<qsizetype>(picture.size()));
}

FileAnalysis analysisOf(const MidiFileRead& file, unsigned parts)
{
    FileAnalysis out;
    out.size = file.size;
    out.lastChanged = file.lastChanged;
    try {
        const bool onePass = (parts & kMusicDetailsPart) && (parts & kSignaturePart);
        if ((parts & kFingerprintPart) && !onePass)
            out.fingerprints = fingerprintsOf(file.bytes);
        if (onePass) {
            // All from one walk over the events (the tempo counts only for a length), the
            // music fingerprint too.
            similarity::FileAnalysis whole = similarity::analyseEvents(file.bytes, 120);
            if (parts & kFingerprintPart)
                out.fingerprints = fingerprintsOf(file.bytes, whole.music);
            out.musicDetails = std::move(whole.details);
            out.signature = whole.signature;
            out.musicThumbnail = thumbnailBytes(whole.picture);
        } else if (parts & kMusicDetailsPart) {
            out.musicDetails = music::collectMusicDetails(file.bytes);
            out.musicThumbnail = rollThumbnailOf(file.bytes);
        } else if (parts & kSignaturePart) {
            out.signature = similarity::signatureOf(file.bytes);
        }
    } catch (const std::exception&) { // no memory: what was formed is kept
    }
    return out;
}

unsigned storeReadAnalysis(const catalogue::Database& db, qint64 recordKey, const FileAnalysis& read) noexcept
{
    unsigned stored = 0;
    try {
        if (read.fingerprints) {
            catalogue::storeFileFingerprint(
                db, recordKey, *read.fingerprints, read.size, catalogue::toDateNumber(read.lastChanged));
            stored |= kFingerprintPart;
        }
        if ((read.musicDetails || read.signature) && recordIsOf(db, recordKey, read)) {
            // Written with the record's own FileSize and LastDate, read back: the same
            // as the file's, and NULL stays NULL.
            if (read.musicDetails) {
                catalogue::storeMusic(db, recordKey, *read.musicDetails, read.musicThumbnail);
                stored |= kMusicDetailsPart;
            }
            if (read.signature) {
                storeSignature(db, recordKey, *read.signature);
                stored |= kSignaturePart;
            }
        }
    } catch (const std::exception&) { // AppError from the store, or no memory
    }
    return stored;
}

} // namespace sdx::maintenance
