/*
 * Asks for a target folder and turns it into a full target path for the current file. The path
 * then goes through the volume label check and the same-file check, and an empty result tells the
 * caller to stop.
 */
#include "fileops/TargetFolder.h"

#include "fileops/FileSystemCalls.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"

#include <QDir>

#include <optional>

namespace sdx::fileops {

QString p_Browse()
{
    try {
        const std::optional<QString> chosen = toolkit().browseForFolder(QString(), QString());
        if (!chosen || chosen->isEmpty())
            return {};
        const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(*chosen));
        // cleanPath drops a closing slash except for the root: "/midi/" becomes "/midi" and gets
        // it back here.
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    } catch (const AppError& error) {
        reportTrapped(error, QStringLiteral("( modFileHandling.(Allgemein)_p_Browse)"));
        return {};
    }
}

QString chooseTargetFor(const QString& current)
{
    const QString folder = p_Browse();
    if (folder.isEmpty())
        return {};
    const QString target = folder + fileNameOf(current);
    if (!fCheckTargetVolume(target))
        return {};
    // sameFile is false while the target does not exist, so a new name passes.
    if (target == current || sameFile(target, current))
        return {};
    return target;
}

QString targetVolumeLabel(const QString& path)
{
    return volumeLabels().label(folderOf(path));
}

bool fCheckTargetVolume(const QString& path)
{
    if (!targetVolumeLabel(path).isEmpty())
        return true;
    toolkit().msgBox(kNoTargetVolumeText, mb::OkOnly + mb::Exclamation, kAppTitle);
    return false;
}

} // namespace sdx::fileops
