/*
 * Decides whether the folder in gsSearchPath may be scanned, going by the label of its volume.
 * CheckVolume is the entry point; it answers through the globals gbVolumeOk and gsDiskVolume, and
 * the two text functions word refusals for its message boxes. gsDiskVolume is written only on
 * success and keeps its earlier value after a refusal, so gbVolumeOk has to be tested first.
 */
#include "scan/VolumeCheck.h"

#include "catalogue/Schema.h"
#include "catalogue/TextWidth.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"

namespace sdx::scan {

QString unreadableLabelText(const QString& folder)
{
    // Finding the mount point can fail just as the label look-up did. The folder itself then
    // stands in, so the message can still be put together.
    QString volume;
    try {
        volume = QStringLiteral("mounted at ") + volumeLabels().mountPoint(folder);
    } catch (const AppError&) {
        volume = QStringLiteral("that holds ") + folder;
    }
    // Both values go in with one arg call, so a "%2" inside a mount point is not taken for a
    // placeholder.
    return QStringLiteral("The label of the volume %1 cannot be read. The files of %2 are catalogued with the "
                          "label of their volume, so it needs a label that can be read.")
        .arg(volume, folder);
}

QString shareNameTooLongText(const QString& share, int width)
{
    return QStringLiteral("The share %1 has a name of %2 characters, and the catalogue keeps volume labels of up "
                          "to %3. Mount the share by a shorter name to scan it.")
        .arg(share)
        .arg(catalogue::widthTaken(*catalogue::tabData().field(QStringLiteral("DiskVolume")), share))
        .arg(width);
}

void CheckVolume()
{
    try {
        const QString label = volumeLabels().label(gsSearchPath);
        const catalogue::FieldDef& field = *catalogue::tabData().field(QStringLiteral("DiskVolume"));
        // Tested before anything is stored, so a label that is too long never reaches
        // gsDiskVolume.
        if (!catalogue::fitsWidth(field, label)) {
            gbVolumeOk = false;
            toolkit().msgBox(shareNameTooLongText(label, field.size), mb::OkOnly + mb::Exclamation, kAppTitle);
            return;
        }
        if (!label.isEmpty()) {
            gsDiskVolume = label;
            gbVolumeOk = true;
            return;
        }
        gbVolumeOk = false;
        toolkit().msgBox(kNoVolumeText, mb::OkOnly + mb::Exclamation, kAppTitle);
    } catch (const AppError& error) {
        gbVolumeOk = false;
        // The system's words alone ("Operation not permitted") do not say that it is the
        // label that could not be read, nor of which volume, nor why that stops the scan.
        toolkit().msgBox(composeTrapped(error, QStringLiteral("( modSonduvex.(Allgemein)_CheckVolume)"))
                + QLatin1Char(' ') + unreadableLabelText(gsSearchPath),
            mb::OkOnly, kAppTitle);
    }
}

} // namespace sdx::scan
