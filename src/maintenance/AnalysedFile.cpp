#include "maintenance/AnalysedFile.h"

#include "catalogue/CatalogueFailure.h"
#include "catalogue/Database.h"
#include "catalogue/MusicTable.h"
#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "catalogue/SimilarityTable.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileAnalysis.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiRecordValues.h"
#include "maintenance/SimilarFinder.h"
#include "maintenance/TrappedSink.h"
#include "midi/Lyrics.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/NativePath.h"

#include <QFileInfo>

namespace sdx::maintenance {
namespace {

const QString kTag = QStringLiteral("( modSonduvex.(Allgemein)_OpenFileForMidiInfo)");

void replay(const std::vector<midi::Failure>& failures)
{
    TrappedSink shown;
    for (const midi::Failure& failure : failures)
        shown.report(failure);
}

// The record in its stored form when nothing about the file is to be shown; otherwise
// none, and storing replays the fields one by one with their failures.
std::optional<catalogue::StoredRecord> storedRecordOf(const AnalysedFile& analysed)
{
    if (!analysed.tempoAndLengthFailures.empty())
        return std::nullopt;
    catalogue::StoredRecord record(catalogue::tabData());
    try {
        for (const AnalysedFile::Field& field : analysed.fields) {
            if (!field.failures.empty())
                return std::nullopt;
            record.setValue(field.name, field.value);
        }
    } catch (const AppError&) { // a value that does not fit: shown when it is stored
        return std::nullopt;
    }
    return record;
}

} // namespace

AnalysedFile analyseMidiFile(const QString& path, const QString& diskVolume, const midi::FolderLyricsFiles* lyricsFiles)
{
    AnalysedFile analysed;
    analysed.path = path;
    try {
        const MidiFileRead file = readMidiFile(path);
        midi::CollectingSink sink;
        MidiRecordValues values(file, sink, MidiRecordValues::Walk::WithDetailsAndSignature);
        if (lyricsFiles)
            values.answerLyricsWith(
                lyricsFiles->hasLyricsFor(platform::encodePath(QFileInfo(path).fileName()).toStdString()));
        analysed.tempoAndLengthFailures = std::move(sink.failures);
        sink.failures.clear();
        analysed.maybeNoMidi = values.length() == 0;
        analysed.fields.reserve(16);
        values.setNewRecordFields(path, diskVolume, [&](const QString& field, const QVariant& value) {
            analysed.fields.push_back({ field, value, std::move(sink.failures) });
            sink.failures.clear();
        });
        try {
            analysed.fingerprints = fingerprintsOf(file.bytes, values.music());
        } catch (const std::exception&) { // no memory: the record has none until found again
        }
        try {
            analysed.musicDetails = *values.details();
            analysed.signature = *values.signature();
            analysed.musicThumbnail = thumbnailBytes(*values.picture());
            analysed.packedDetails = catalogue::encodeMusicDetails(*analysed.musicDetails);
            if (!analysed.signature->empty()) {
                const std::vector<std::uint8_t> bytes = similarity::toBytes(*analysed.signature);
                analysed.signatureBytes
                    = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
            }
        } catch (const std::exception&) { // no memory: read again by the one-time run
            analysed.musicDetails.reset();
            analysed.signature.reset();
        }
        analysed.record = storedRecordOf(analysed);
    } catch (const AppError& error) {
        analysed.readError = error;
    }
    return analysed;
}

AddOutcome storeAnalysedFile(const AnalysedFile& file, catalogue::Recordset& tabData)
{
    bool begun = false;
    bool storing = false;
    try {
        if (file.readError)
            throw *file.readError;
        replay(file.tempoAndLengthFailures);
        if (file.maybeNoMidi)
            appendLogEntry(kLogOpenNoMidi, file.path);

        storing = true;
        const catalogue::StoredRecord* stored = nullptr;
        if (file.record && tabData.takesStored(*file.record)) {
            begun = true;
            tabData.addStored(*file.record);
            stored = &*file.record;
        } else {
            tabData.addNew();
            begun = true;
            for (const AnalysedFile::Field& field : file.fields) {
                replay(field.failures);
                tabData.setValue(field.name, field.value);
            }
            tabData.update();
        }
        // A store that refuses them is not an error of the file (see keepFingerprints).
        if (const std::shared_ptr<catalogue::Database> db = tabData.database(); db && file.fingerprints) {
            try {
                catalogue::storeFingerprint(*db, tabData.lastModified(), *file.fingerprints, stored);
            } catch (const std::exception&) {
            }
        }
        if (const std::shared_ptr<catalogue::Database> db = tabData.database())
            keepAnalysedMusic(*db, tabData.lastModified(), file, stored);
        return AddOutcome::Added;
    } catch (const AppError& error) {
        if (begun) {
            try {
                tabData.cancelUpdate(); // the record begun is not saved
            } catch (const AppError&) {
            }
        }
        if (error.number() == err::DuplicateKey)
            return AddOutcome::Duplicate;
        // A failure of the catalogue itself (locked, disk full) is told once, naming
        // the catalogue, and stops the run: every further file would fail the same way.
        if (storing && catalogue::failsTheWholeCatalogue(error)) {
            const auto database = tabData.database();
            reportTrapped(catalogue::catalogueFailure(error, database ? database->path() : QString()), kTag);
            return AddOutcome::CatalogueFailed;
        }
        reportTrapped(error, kTag);
        return AddOutcome::Failed;
    }
}

bool keepAnalysedMusic(const catalogue::Database& db, qint64 recordKey, const AnalysedFile& file,
    const catalogue::StoredRecord* asStored) noexcept
{
    if (!file.musicDetails || !file.signature)
        return false;
    try {
        // Packed on the reading thread by analyseMidiFile; a file made otherwise is packed here.
        const bool packed = !file.packedDetails.isEmpty();
        catalogue::storeMusic(
            db, recordKey, *file.musicDetails, file.musicThumbnail, asStored, packed ? &file.packedDetails : nullptr);
        if (packed)
            catalogue::storeSimilarity(db, recordKey, file.signatureBytes, asStored);
        else
            storeSignature(db, recordKey, *file.signature, asStored);
        return true;
    } catch (const std::exception&) { // AppError from the store, or no memory
        return false;
    }
}

} // namespace sdx::maintenance
