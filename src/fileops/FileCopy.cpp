#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileSystemCalls.h"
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
        const QString folder = p_Browse();
        if (folder.isEmpty())
            return;
        const QString target = folder + fileNameOf(current);
        if (!fCheckTargetVolume(target))
            return;
        // The file itself, also under another spelling of its path: nothing to copy,
        // and opening it for writing would destroy it.
        if (target == current || sameFile(target, current))
            return;
        copyFile(current, target);
    } catch (const AppError& error) {
        reportTrapped(error, kFileCopyTag);
    }
}

} // namespace sdx::fileops
