#include "catalogue/Recordset.h"
#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileSteps.h"
#include "fileops/FileSystemCalls.h"
#include "fileops/FileTransfer.h"
#include "fileops/PendingOperation.h"
#include "fileops/TargetFolder.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorReporting.h"
#include "platform/MountTable.h"
#include "platform/Toolkit.h"

namespace sdx::fileops {

void p_FileMove(catalogue::MainHost& host)
{
    p_FileMove(host, {});
}

void p_FileMove(catalogue::MainHost& host, const std::function<void()>& beforeOriginalRemoved)
{
    try {
        const QString current = currentFilePath(host);
        if (!maintenance::fFileExists(current))
            return;
        const QString target = chooseTargetFor(current);
        if (target.isEmpty())
            return;
        catalogue::Recordset& rs = mainRecordset(host);
        const QString volume = targetVolumeLabel(target);
        PendingOperation pending(
            rs.database(), { catalogue::FileOperationKind::Move, rs.bookmark(), current, target, volume });
        moveFile(current, target, beforeOriginalRemoved);
        passFileStep(FileStep::FileChanged);
        if (!maintenance::fFileExists(target))
            return;
        pending.finish([&] {
            storeOnCurrentRecord(host,
                { { QStringLiteral("LongName"), storedFileName(target, volume) },
                    { QStringLiteral("DiskVolume"), volume } });
        });
        toolkit().msgBox(fileNameOf(current) + kMovedToText + target, mb::OkOnly + mb::Information, kMoveTitle);
    } catch (const AppError& error) {
        reportTrapped(error, kFileMoveTag);
    }
}

} // namespace sdx::fileops
