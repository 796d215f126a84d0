/*
 * Takes one path through a chain of checks and ends by showing its record in the main window; a
 * check that fails ends the request early. The steps share globals, so their order matters: the
 * mount point goes into gsSearchPath before CheckVolume runs, and gbVolumeOk and gsDiskVolume are
 * read only after it. The same label then serves both the catalogue lookup and the find condition.
 */
#include "scan/OpenFileRequest.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "maintenance/FileExists.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"
#include "scan/CataloguedFiles.h"
#include "scan/VolumeCheck.h"

namespace sdx::scan {
namespace {

// Doubles each quote inside the text so that it cannot end the literal early: Don't.mid becomes
// 'Don''t.mid'.
QString quotedText(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The files a scan catalogues: *.mid and *.rmi in any letter case.
bool isMidiFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".rmi"), Qt::CaseInsensitive);
}

bool isCatalogued(catalogue::MainHost& host, const QString& path)
{
    catalogue::Recordset* tabData = host.dattabData().recordset();
    // Without a record set the file counts as not catalogued, so the caller goes on to
    // AddChosenFile.
    if (!tabData)
        return false;
    return CataloguedFiles(tabData->database()).contains(path, gsDiskVolume);
}

} // namespace

QString fileKeyCondition(const QString& longName, const QString& diskVolume)
{
    // Both texts go into one arg call: chained calls would put the label into a file name that
    // itself contains %2.
    return QStringLiteral("[LongName] = %1 And [DiskVolume] = %2").arg(quotedText(longName), quotedText(diskVolume));
}

void OpenFileInCatalogue(catalogue::MainHost& host, const QString& path)
{
    OpenFileInCatalogue(host, path, &maintenance::OpenFileForMidiInfo);
}

void OpenFileInCatalogue(catalogue::MainHost& host, const QString& path, const AddFileTo& addFile)
{
    // Tested before gsSearchPath is written, so a request refused here leaves that global as it
    // was.
    if (gbBusy) {
        toolkit().msgBox(QStringLiteral("%1 can be shown once the scan, update or compare window is closed.")
                             .arg(platform::readablePath(path)),
            mb::Exclamation, kOpenFileTitle);
        return;
    }
    if (!isMidiFileName(path) || !maintenance::fFileExists(path)) {
        toolkit().msgBox(QStringLiteral("The file %1 was not found, or is not a file Sonduvex32 catalogues.")
                             .arg(platform::readablePath(path)),
            mb::Exclamation, kOpenFileTitle);
        return;
    }
    try {
        gsSearchPath = volumeLabels().mountPoint(path);
    } catch (const AppError& error) {
        toolkit().msgBox(error.description(), mb::Exclamation, kOpenFileTitle);
        return;
    }
    CheckVolume();
    if (!gbVolumeOk)
        return;
    // AddChosenFile runs only for a file not yet catalogued; when it gives false, nothing is
    // shown.
    if (!isCatalogued(host, path) && !AddChosenFile(host, path, addFile))
        return;
    host.showFoundRecords(
        fileKeyCondition(storedFileName(path, gsDiskVolume), gsDiskVolume), QStringLiteral("LongName"));
}

} // namespace sdx::scan
