#include "maintenance/UpdateRun.h"

#include "catalogue/Database.h"
#include "catalogue/FingerprintTable.h"
#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileExists.h"
#include "maintenance/TrappedSink.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"

namespace sdx::maintenance {
namespace {

// The fields of a new record the file gives that are the record's own.
const QStringList kNeverRewritten { QStringLiteral("LongName"), QStringLiteral("DiskVolume") };

void showFailures(const std::vector<midi::Failure>& failures)
{
    TrappedSink shown;
    for (const midi::Failure& failure : failures)
        shown.report(failure);
}

} // namespace

UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet)
{
    RecordFile file;
    return UpdateMidi_Do(path, foundSet, file);
}

UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet, RecordFile& file)
{
    try {
        if (!fFileExists(path)) {
            appendLogEntry(kLogUpdateNotFound, path.isEmpty() ? shownFileOf(foundSet) : path);
            return UpdateOutcome::NotFound;
        }
        // Shown as reading the file shows it: the read error, the failures of the
        // tempo and the sequence length, the log entry, then each field's failures
        // as that field is set.
        const AnalysedFile analysed = file.analysis(path);
        if (analysed.readError)
            throw *analysed.readError;
        showFailures(analysed.tempoAndLengthFailures);
        if (analysed.maybeNoMidi)
            appendLogEntry(kLogUpdateNoMidi, path);

        foundSet.edit();
        for (const AnalysedFile::Field& field : analysed.fields) {
            showFailures(field.failures);
            if (!kNeverRewritten.contains(field.name))
                foundSet.setValue(field.name, field.value);
        }
        foundSet.update();
        // The fingerprints follow the new analysis values (the record stays current);
        // a store that refuses them is not an error of the file (see keepFingerprints).
        if (const std::shared_ptr<catalogue::Database> db = foundSet.database(); db && analysed.fingerprints) {
            try {
                catalogue::storeFingerprint(*db, foundSet.bookmark(), *analysed.fingerprints);
            } catch (const std::exception&) {
            }
        }
        if (const std::shared_ptr<catalogue::Database> db = foundSet.database())
            keepAnalysedMusic(*db, foundSet.bookmark(), analysed);
        return UpdateOutcome::Rewritten;
    } catch (const AppError& error) {
        try {
            foundSet.cancelUpdate(); // an edit begun is not saved
        } catch (const AppError&) {
        }
        // Deleted by another program after the run read it: nothing left to rewrite.
        if (isRecordDeleted(error))
            return UpdateOutcome::Deleted;
        if (isDeviceGroup(error.number()))
            showDriveNotReady();
        else
            reportTrapped(error, QStringLiteral("( modSonduvex.UpdateMidi_Do)"));
        return UpdateOutcome::Failed;
    }
}

void UpdateRun::UpdateMidi_Init()
{
    m_recordsReadAhead = 0;
    run([this](catalogue::Recordset& set, int n) {
        UpdateLookAhead ahead(m_workers);
        for (int i = 0; i != n;) {
            if (const std::optional<QString> path = longNameOfCurrent(set)) {
                RecordFile file = ahead.reached(*path, set);
                const UpdateOutcome outcome = UpdateMidi_Do(*path, set, file);
                if (file.madeAhead())
                    ++m_recordsReadAhead;
                switch (outcome) {
                case UpdateOutcome::Rewritten:
                    ++m_counts.rewritten;
                    break;
                case UpdateOutcome::NotFound:
                    ++m_counts.missing;
                    break;
                case UpdateOutcome::Failed:
                    ++m_counts.failed;
                    break;
                case UpdateOutcome::Deleted:
                    ++m_counts.deleted;
                    break;
                }
            }
            m_counts.done = ++i;
            m_observer.runProgress(i);
            m_observer.runYields();
            if (!gbRunning)
                break;
            set.moveNext();
        }
    });
}

void UpdateRun::report(const AppError& failure)
{
    reportTrapped(failure, QStringLiteral("( modSonduvex.(Allgemein)_UpdateMidi_Init)"));
}

} // namespace sdx::maintenance
