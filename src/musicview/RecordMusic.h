#pragma once

#include "music/MusicDetails.h"
#include "music/RollThumbnail.h"
#include "musicview/RollLayout.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace sdx::catalogue {
class Database;
}

namespace sdx::musicview {

// What the Music view shows of one record: the details and the laid-out roll read from
// its file, or, when the file is absent, what the catalogue keeps (details and
// thumbnail, either of which may be missing).
struct RecordMusic
{
    qint64 recordKey = 0;
    QString longName;
    bool present = false; // read from the file
    std::optional<music::MusicDetails> details;
    std::shared_ptr<const RollLayout> roll; // of a present file
    std::optional<music::ThumbnailGrid> thumbnail; // stored, for an absent file
    bool storedFresh = false; // the stored details were written for the record as it is
};

// Reads the file and lays out its roll (any thread); nothing when it cannot be read.
std::optional<RecordMusic> readFileMusic(qint64 recordKey, const QString& longName);

// What the catalogue keeps of a record (the catalogue's thread). Throws AppError.
RecordMusic storedRecordMusic(const catalogue::Database& db, qint64 recordKey, const QString& longName);

} // namespace sdx::musicview
