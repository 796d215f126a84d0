/*
 * Fills a RecordMusic either from the file on disk or from what the catalogue stored for the
 * record. The first way gives details and a full roll, the second details and at most a thumbnail
 * grid.
 */
#include "musicview/RecordMusic.h"

#include "catalogue/MusicTable.h"
#include "music/RollNotes.h"

#include <QFile>

namespace sdx::musicview {

std::optional<RecordMusic> readFileMusic(qint64 recordKey, const QString& longName)
{
    QFile file(longName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails, so only this check keeps a partial file
    // from being analysed.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Only borrows the bytes, which must outlive both collectors below.
    const std::span<const std::uint8_t> view(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    RecordMusic out;
    out.recordKey = recordKey;
    out.longName = longName;
    out.present = true;
    out.details = music::collectMusicDetails(view);
    out.roll = std::make_shared<const RollLayout>(layOutRoll(music::collectRollNotes(view)));
    return out;
}

RecordMusic storedRecordMusic(const catalogue::Database& db, qint64 recordKey, const QString& longName)
{
    // With nothing stored, the result still carries the key and name.
    RecordMusic out;
    out.recordKey = recordKey;
    out.longName = longName;
    if (std::optional<catalogue::StoredMusic> stored = catalogue::storedMusic(db, recordKey)) {
        out.details = std::move(stored->details);
        out.storedFresh = stored->fresh;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored->thumbnail.constData()),
            static_cast<std::size_t>(stored->thumbnail.size()));
        out.thumbnail = music::readThumbnail(bytes);
    }
    return out;
}

} // namespace sdx::musicview
