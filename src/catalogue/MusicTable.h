#pragma once

#include "music/MusicDetails.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <span>

class QSqlDatabase;

namespace sdx::catalogue {

class CatalogueBackend;
class Database;
class StoredRecord;

// What the music of catalogued files holds, in two tables of their own beside tabData,
// removed with the record by triggers:
// - "tabMusic", one row per record ("RecordKey"): the file's figures as columns that
//   finds can compare ("Notes", "Drums" 0/1, "Polyphony", "Standard" 'GM'/'GS'/'XG' or
//   NULL, "Lyrics", "Markers", "TempoChanges", "TimeSignatureChanges", "Channels": the
//   channels that have a note, channel 10 included), the rest of the details packed in
//   "Details" (see encodeMusicDetails), a small picture of the roll ("Thumbnail", at
//   most kMaxThumbnailBytes), and the record's FileSize and LastDate as they were when
//   the file was read, so that a row whose record has changed since counts as missing;
// - "tabMusicProgram", one row per program that sounds in a record outside channel 10
//   ("Program", "RecordKey"), keyed by the program so that a find by instrument reads
//   only the records that play it.
inline constexpr const char* kMusicTable = "tabMusic";
inline constexpr const char* kMusicProgramTable = "tabMusicProgram";
inline constexpr qsizetype kMaxThumbnailBytes = 1024;

// Adds the tables to an open connection's catalogue if it has none. Throws AppError.
void ensureMusicTables(QSqlDatabase& db);

// Stores (or replaces) the details of one record with the record's present FileSize
// and LastDate. A record that does not exist stores nothing. A thumbnail longer than
// kMaxThumbnailBytes is not kept. Throws AppError. asStored: the record exactly as it
// has just been stored under recordKey (see storeFingerprint): its FileSize and LastDate
// are then written as they were bound, and there are no older program rows to remove.
// packed, when given, is encodeMusicDetails(details) made already (on a reading thread).
void storeMusic(const Database& db, qint64 recordKey, const music::MusicDetails& details,
    const QByteArray& thumbnail = {}, const StoredRecord* asStored = nullptr, const QByteArray* packed = nullptr);

// Stores (or replaces) the details of one record read from its file as it is now: the
// file's own size and date (a date number) are kept. A record that does not exist
// (deleted meanwhile) stores nothing. Throws AppError.
// The music rows and program rows of records just added to a server catalogue (a
// scan's batch), with the size and date the records hold, in few statements instead
// of several a record. Inside the caller's transaction; throws AppError when
// a statement fails (then nothing of that statement was stored).
struct KeyedMusic
{
    qint64 recordKey = 0;
    const music::MusicDetails* details = nullptr;
    const QByteArray* packed = nullptr; // encodeMusicDetails of details
    const QByteArray* thumbnail = nullptr;
};
void insertServerMusic(const Database& db, std::span<const KeyedMusic> rows);

void storeFileMusic(const Database& db, qint64 recordKey, const music::MusicDetails& details,
    const QByteArray& thumbnail, qint64 fileSize, double lastDate);

// storeMusic with the record's present FileSize and LastDate, for a record read again
// from its file: a row that already holds exactly the bytes it would be given is left as
// it is, and of the program rows only those that differ are removed or added (the usual
// rereading finds the file unchanged, and writing equal rows costs the store most of its
// time). Gives whether anything was written. A record that does not exist stores
// nothing. Throws AppError.
bool storeChangedMusic(
    const Database& db, qint64 recordKey, const music::MusicDetails& details, const QByteArray& thumbnail);

struct StoredMusic
{
    music::MusicDetails details;
    QByteArray thumbnail;
    bool fresh = false; // written for the record as it is now (same FileSize and LastDate)
};

// The stored details of a record, fresh or not; none when it has no row (or the row
// cannot be read). Throws AppError when the store refuses.
std::optional<StoredMusic> storedMusic(const Database& db, qint64 recordKey);

// The condition on "m" (tabMusic) and "d" (tabData) that a row was written for the
// record as it is now.
QString freshMusicCondition(const CatalogueBackend& backend);

// The packed form of what has no column: the channels with their programs, banks,
// notes and range, the drum keys, the track and instrument names. Decoding fills those
// parts of into; bytes that are not such a form (damaged, another version) give false
// and leave into as it was.
QByteArray encodeMusicDetails(const music::MusicDetails& details);
bool decodeMusicDetails(const QByteArray& packed, music::MusicDetails& into);

} // namespace sdx::catalogue
