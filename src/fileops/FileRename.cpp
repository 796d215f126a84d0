#include "catalogue/Recordset.h"
#include "fileops/CurrentRecord.h"
#include "fileops/FileCommands.h"
#include "fileops/FileSteps.h"
#include "fileops/FileSystemCalls.h"
#include "fileops/FileTransfer.h"
#include "fileops/PendingOperation.h"
#include "maintenance/FileExists.h"
#include "platform/ErrorReporting.h"
#include "platform/MountTable.h"
#include "platform/Toolkit.h"

#include <QDir>

#include <optional>

namespace sdx::fileops {
namespace {

// The answer is a path; one that is not absolute (a bare new name) is taken in the
// file's own folder rather than in whatever folder the program was started from, and
// the record gets it without "." and ".." steps, as every other path it holds.
QString renameTarget(const QString& answer, const QString& current)
{
    if (answer.isEmpty())
        return answer;
    if (answer.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(answer);
    return QDir::cleanPath(folderOf(current) + QLatin1Char('/') + answer);
}

} // namespace

void p_FileRename(catalogue::MainHost& host)
{
    try {
        const QString current = currentFilePath(host);
        if (!maintenance::fFileExists(current))
            return;
        const std::optional<QString> typed = toolkit().inputBox(kRenamePrompt, kAppTitle, current);
        const QString answer = typed.value_or(QString());
        toolkit().msgBox(answer, mb::OkOnly, kAppTitle);
        const QString target = renameTarget(answer, current);
        // A hidden file counts as absent everywhere (existence check, scans): the
        // record could not follow it, so such a name is refused before anything changes.
        if (fileNameOf(target).startsWith(QLatin1Char('.')))
            throw AppError(kBadFileName, kHiddenNameText);
        catalogue::Recordset& rs = mainRecordset(host);
        PendingOperation pending(
            rs.database(), { catalogue::FileOperationKind::Rename, rs.bookmark(), current, target, {} });
        renameFile(current, target);
        passFileStep(FileStep::FileChanged);
        if (!maintenance::fFileExists(target))
            return;
        // A rename stays on its volume: a file on a share keeps its path below the share.
        const QString volume = rs.value(QStringLiteral("DiskVolume")).toString();
        pending.finish([&] {
            storeOnCurrentRecord(host, { { QStringLiteral("LongName"), storedFileName(target, volume) } });
        });
        toolkit().msgBox(current + kRenamedToText + target, mb::OkOnly + mb::Information, kRenameTitle);
    } catch (const AppError& error) {
        reportTrapped(error, kFileRenameTag);
    }
}

} // namespace sdx::fileops
