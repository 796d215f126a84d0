#include "maintenance/UpdateRun.h"

#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileExists.h"
#include "maintenance/FileFingerprints.h"
#include "maintenance/MidiFileRead.h"
#include "maintenance/MidiRecordValues.h"
#include "maintenance/TrappedSink.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"

namespace sdx::maintenance {

UpdateOutcome UpdateMidi_Do(const QString& path, catalogue::Recordset& foundSet)
{
    try {
        if (!fFileExists(path)) {
            appendLogEntry(kLogUpdateNotFound, path);
            return UpdateOutcome::NotFound;
        }
        const MidiFileRead file = readMidiFile(path);
        TrappedSink sink;
        MidiRecordValues values(file, sink); // tempo, then the sequence length
        if (values.length() == 0)
            appendLogEntry(kLogUpdateNoMidi, path);

        foundSet.edit();
        values.setAnalysisFields(
            path, [&foundSet](const QString& field, const QVariant& value) { foundSet.setValue(field, value); });
        foundSet.update();
        // The fingerprints follow the new analysis values (the record stays current).
        if (const std::shared_ptr<catalogue::Database> db = foundSet.database())
            keepFingerprints(*db, foundSet.bookmark(), file);
        return UpdateOutcome::Rewritten;
    } catch (const AppError& error) {
        try {
            foundSet.cancelUpdate(); // an edit begun is not saved
        } catch (const AppError&) {
        }
        if (isDeviceGroup(error.number()))
            showDriveNotReady();
        else
            reportTrapped(error, QStringLiteral("( modSonduvex.UpdateMidi_Do)"));
        return UpdateOutcome::Failed;
    }
}

void UpdateRun::UpdateMidi_Init()
{
    run([this](catalogue::Recordset& set, int n) {
        for (int i = 0; i != n;) {
            const QString path = records().value(QStringLiteral("LongName")).toString();
            switch (UpdateMidi_Do(path, set)) {
            case UpdateOutcome::Rewritten:
                ++m_counts.rewritten;
                break;
            case UpdateOutcome::NotFound:
                ++m_counts.missing;
                break;
            case UpdateOutcome::Failed:
                ++m_counts.failed;
                break;
            }
            m_counts.done = ++i;
            m_observer.runProgress(i);
            m_observer.runYields();
            if (!gbRunning)
                break;
            records().moveNext();
        }
    });
}

void UpdateRun::report(const AppError& failure)
{
    reportTrapped(failure, QStringLiteral("( modSonduvex.(Allgemein)_UpdateMidi_Init)"));
}

} // namespace sdx::maintenance
