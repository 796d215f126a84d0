#include "maintenance/FileToRecord.h"

#include "catalogue/CatalogueFailure.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiRecordValues.h"
#include "maintenance/TrappedSink.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"

namespace sdx::maintenance {
namespace {

const QString kTag = QStringLiteral("( modSonduvex.(Allgemein)_OpenFileForMidiInfo)");

} // namespace

AddOutcome OpenFileForMidiInfo(const QString& path, catalogue::Recordset& tabData)
{
    bool begun = false;
    bool storing = false;
    try {
        const MidiFileRead file = readMidiFile(path);
        TrappedSink sink;
        MidiRecordValues values(file, sink); // tempo, then the sequence length
        if (values.length() == 0)
            appendLogEntry(kLogOpenNoMidi, path);

        storing = true;
        tabData.addNew();
        begun = true;
        values.setNewRecordFields(path, gsDiskVolume,
            [&tabData](const QString& field, const QVariant& value) { tabData.setValue(field, value); });
        tabData.update();
        if (const std::shared_ptr<catalogue::Database> db = tabData.database())
            keepFingerprints(*db, tabData.lastModified(), file);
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
        if (storing && catalogue::failsTheWholeCatalogue(error)) {
            const auto database = tabData.database();
            reportTrapped(catalogue::catalogueFailure(error, database ? database->path() : QString()), kTag);
            return AddOutcome::CatalogueFailed;
        }
        reportTrapped(error, kTag);
        return AddOutcome::Failed;
    }
}

} // namespace sdx::maintenance
