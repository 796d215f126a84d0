#include "catalogue/MainHost.h"
#include "catalogue/Recordset.h"
#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileSteps.h"
#include "fileops/FileSystemCalls.h"
#include "fileops/PendingOperation.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"

namespace sdx::fileops {

void p_FileDelete(catalogue::MainHost& host)
{
    try {
        const QString current = currentFilePath(host);
        if (!maintenance::fFileExists(current))
            return;
        if (toolkit().msgBox(kDeleteQuestion, mb::YesNo + mb::Question, kDeleteTitle) != answer::Yes)
            return;
        catalogue::Recordset& rs = mainRecordset(host);
        PendingOperation pending(
            rs.database(), { catalogue::FileOperationKind::Delete, rs.bookmark(), current, {}, {} });
        removeFile(current);
        passFileStep(FileStep::FileChanged);
        if (maintenance::fFileExists(current))
            return;
        pending.finish([&] { rs.deleteCurrent(); });
        // Last and back to first: the record count is complete and the first record
        // current. On an empty set the move leaves no record current, and the page
        // shows that.
        if (rs.recordCount() > 0)
            rs.moveLast();
        rs.moveFirst();
        showRecordsChanged(host);
        host.p_CheckDataForm();
        toolkit().msgBox(current + kKilledText, mb::OkOnly + mb::Information, kDeleteTitle);
    } catch (const AppError& error) {
        reportTrapped(error, kFileDeleteTag);
    }
}

} // namespace sdx::fileops
