/*
 * Looks for the file of each record in the found set, logging and counting the missing ones. The
 * loop is handed to run(), and report() shows a failure.
 */
#include "maintenance/CompareRun.h"

#include "catalogue/Recordset.h"
#include "maintenance/ActivityLog.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"

namespace sdx::maintenance {

void CompareRun::UpdCompare_Init()
{
    run([this](catalogue::Recordset& set, int n) {
        for (int i = 0; i != n;) {
            // A record deleted meanwhile is passed over: it has no file to look for.
            const std::optional<QString> path = longNameOfCurrent(set);
            // A deleted record counts as existing, so path is dereferenced below only when it
            // holds a value.
            const bool exists = !path || fFileExists(*path);
            ++i;
            if (!exists) {
                appendLogEntry(kLogCompareNotFound, path->isEmpty() ? shownFileOf(set) : *path);
                ++m_counts.missing;
            }
            // i is already raised, so the first record reports 1 and the last n.
            m_counts.done = i;
            m_observer.runProgress(i);
            m_observer.runYields();
            set.moveNext();
            // Tested last: a stop leaves the current record counted.
            if (!gbRunning)
                break;
        }
    });
}

void CompareRun::report(const AppError& failure)
{
    if (isDeviceGroup(failure.number()))
        showDriveNotReady();
    else
        reportTrapped(failure, QStringLiteral("( modSonduvex.UpdCompare_Init)"));
}

} // namespace sdx::maintenance
