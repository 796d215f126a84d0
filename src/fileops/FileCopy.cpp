#include "catalogue/Recordset.h"
#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileSteps.h"
#include "fileops/FileTransfer.h"
#include "fileops/PendingOperation.h"
#include "fileops/TargetFolder.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorReporting.h"

#include <optional>

namespace sdx::fileops {

void p_FileCopy(catalogue::MainHost& host)
{
    try {
        const QString current = currentFilePath(host);
        if (!maintenance::fFileExists(current))
            return;
        const QString target = chooseTargetFor(current);
        if (target.isEmpty())
            return;
        // Written down only so that the next opening can remove the temporary copy of
        // a killed copy; a catalogue that cannot take the row does not stop a copy,
        // which changes no record (the next copy into that folder removes it then).
        std::optional<PendingOperation> pending;
        try {
            pending.emplace(mainRecordset(host).database(),
                catalogue::FileOperation { catalogue::FileOperationKind::Copy, 0, current, target, {} });
        } catch (const AppError&) {
        }
        copyFile(current, target);
        passFileStep(FileStep::FileChanged);
        try {
            if (pending)
                pending->finish([] {});
        } catch (const AppError&) {
            // The copy is done; a row left over only sends the next opening to look.
        }
    } catch (const AppError& error) {
        reportTrapped(error, kFileCopyTag);
    }
}

} // namespace sdx::fileops
