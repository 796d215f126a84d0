/*
 * Adds a single picked MIDI file to the catalogue. Both AddOneFile overloads end in AddChosenFile,
 * which passes the path and the main window's open recordset to the addFile callable and refreshes
 * the window only after a record went in. An AppError from any step becomes a message box, so
 * callers see just the result.
 */
#include "scan/AddOneFile.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "platform/AppError.h"
#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "platform/VolumeLabel.h"
#include "scan/VolumeCheck.h"

#include <QDir>

namespace sdx::scan {

void AddOneFile(catalogue::MainHost& host)
{
    AddOneFile(host, &maintenance::OpenFileForMidiInfo);
}

void AddOneFile(catalogue::MainHost& host, const AddFileTo& addFile)
{
    try {
        FileDialogRequest request;
        request.title = kAddOneFileTitle;
        request.filter = kAddOneFileFilter;
        request.mustExist = true;
        const FileDialogResult chosen = toolkit().showOpen(request);
        if (chosen.error != 0 || chosen.fileName.isEmpty())
            return;
        // AddChosenFile reports its own AppErrors, so the catch below is there for one raised by
        // the dialog.
        AddChosenFile(host, QDir::fromNativeSeparators(chosen.fileName), addFile);
    } catch (const AppError& error) {
        toolkit().msgBox(
            QString::number(error.number()) + QLatin1Char(' ') + error.description(), mb::OkOnly, kAppTitle);
    }
}

bool AddChosenFile(catalogue::MainHost& host, const QString& path, const AddFileTo& addFile)
{
    try {
        gsSearchPath = volumeLabels().mountPoint(path);
        CheckVolume();
        // The verdict comes through this global, so it is read straight after CheckVolume.
        if (!gbVolumeOk)
            return false;

        if (toolkit().msgBox(kSaveNewRecordText, mb::YesNo + mb::Question, kSaveNewRecordTitle) != answer::Yes)
            return false;

        catalogue::Recordset* tabData = host.dattabData().recordset();
        // Thrown inside the try: the handler below shows "91 Object variable or With block
        // variable not set" and gives false.
        if (!tabData)
            throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
        // Duplicate is the one outcome singled out; every other one counts as added.
        if (addFile(path, *tabData) == maintenance::AddOutcome::Duplicate) {
            toolkit().msgBox(kAlreadyCataloguedText, mb::OkOnly, kAppTitle);
            return false;
        }
        host.p_RefreshData();
        host.p_CheckDataForm();
        return true;
    } catch (const AppError& error) {
        toolkit().msgBox(
            QString::number(error.number()) + QLatin1Char(' ') + error.description(), mb::OkOnly, kAppTitle);
        return false;
    }
}

} // namespace sdx::scan
