/*
 * Copies the current record's file into a folder the user chooses; the record is only read, and an
 * AppError ends in a report.
 */
#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileTransfer.h"
#include "fileops/TargetFolder.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorReporting.h"

namespace sdx::fileops {

void p_FileCopy(catalogue::MainHost& host)
{
    try {
        const QString current = currentFilePath(host);
        if (!maintenance::fFileExists(current))
            return;
        const QString target = chooseTargetFor(current);
        // Empty also when the target would be the file itself.
        if (target.isEmpty())
            return;
        copyFile(current, target);
    } catch (const AppError& error) {
        reportTrapped(error, kFileCopyTag);
    }
}

} // namespace sdx::fileops
