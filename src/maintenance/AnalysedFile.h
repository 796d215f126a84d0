#pragma once

#include "catalogue/FingerprintTable.h"
#include "catalogue/StoredRecord.h"
#include "maintenance/FileToRecord.h"
#include "midi/Failure.h"
#include "music/MusicDetails.h"
#include "platform/AppError.h"
#include "similarity/Signature.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace sdx::midi {
class FolderLyricsFiles;
}

namespace sdx::catalogue {
class Database;
class Recordset;
} // namespace sdx::catalogue

namespace sdx::maintenance {

// One MIDI file read and analysed into plain values, without touching the catalogue
// or the toolkit, so that it can be made on any thread. It keeps what adding the file
// would show, in the order it would show it: the failures of the analysis each with
// the field whose value raised it.
struct AnalysedFile
{
    struct Field
    {
        QString name;
        QVariant value;
        std::vector<midi::Failure> failures; // raised while the value was formed
    };

    QString path;
    std::optional<AppError> readError; // the file could not be opened or read
    std::vector<midi::Failure> tempoAndLengthFailures; // raised before the first field
    bool maybeNoMidi = false; // no sequence length: the log entry is due
    std::vector<Field> fields; // LongName, DiskVolume, then the analysis fields
    // The file's fingerprints from the same bytes; none when they could not be formed.
    std::optional<catalogue::StoredFingerprint> fingerprints;
    // What the music holds and its similarity signature, from the same bytes (a file
    // without notes has details with 0 notes and an empty signature); none when they
    // could not be formed.
    std::optional<music::MusicDetails> musicDetails;
    std::optional<similarity::Signature> signature;
    QByteArray musicThumbnail; // the roll's small picture, from the same bytes
    // The details and the signature in their stored form, packed where they were read
    // so that the storing thread only binds them (an empty signature: empty bytes).
    QByteArray packedDetails;
    QByteArray signatureBytes;
    // The fields already in their stored form for tabData, when adding the file shows
    // nothing (no failure, every value fits its field): then storing it is the insert.
    std::optional<catalogue::StoredRecord> record;
};

// Reads and analyses the file. lyricsFiles, when given, are the lyrics text files of
// the file's folder (the answer without look-ups); otherwise the lyrics are looked up.
AnalysedFile analyseMidiFile(
    const QString& path, const QString& diskVolume, const midi::FolderLyricsFiles* lyricsFiles = nullptr);

// Stores the analysed file as a new record of tabData, showing on the way whatever
// adding the file shows (the read error or the failures in their order, the log
// entry) exactly as OpenFileForMidiInfo does; on the owner thread of the toolkit and
// the catalogue.
AddOutcome storeAnalysedFile(const AnalysedFile& file, catalogue::Recordset& tabData);

// Keeps the details, signature and thumbnail of a record whose analysis values were
// just written from the file's read (asStored: see catalogue::storeMusic). A store that
// refuses them is not an error of the file: the record then has none until the
// one-time run reads it again. Gives whether all were stored.
bool keepAnalysedMusic(const catalogue::Database& db, qint64 recordKey, const AnalysedFile& file,
    const catalogue::StoredRecord* asStored = nullptr) noexcept;

} // namespace sdx::maintenance
