#include "shell/ui/OpenCatalogueCommand.h"

#include "catalogue/Database.h"
#include "catalogue/DatabaseLocation.h"
#include "catalogue/RecordSource.h"
#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/Globals.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"
#include "shell/ui/MainWindow.h"

#include <QAction>

namespace sdx::shell {
namespace {

using records::RecordCommand;

const QString kTag = QStringLiteral("( frmtabData.OpenCatalogue)");

// True when the window may leave its catalogue: nothing is being edited, or the
// changes were saved or dropped as the user answered.
bool settleEdit(records::RecordPage& page)
{
    if (!page.editInProgress())
        return true;
    if (!page.action(RecordCommand::Update)->isEnabled()) {
        page.cmdIgnore_Click(); // nothing was changed yet
        return !page.editInProgress();
    }
    const int answer = toolkit().msgBox(
        QStringLiteral("Data changed, save?"), mb::YesNoCancel + mb::Question, QStringLiteral("Sonduvex32 Warning"));
    if (answer == answer::Yes)
        page.cmdUpdate_Click();
    else if (answer == answer::No)
        page.cmdIgnore_Click();
    else
        return false;
    // A save that failed has said so and keeps the changes on the page.
    return !page.editInProgress();
}

} // namespace

void OpenCatalogue(frmtabData& window)
{
    if (gbBusy)
        return;
    records::RecordPage& page = window.recordPage();
    if (!settleEdit(page))
        return;
    const FileDialogResult chosen
        = toolkit().showOpen(catalogue::openDatabaseRequest(page.dattabData().databaseName()));
    if (chosen.error != 0 || chosen.fileName.isEmpty())
        return;
    try {
        // Opened once here, so that a file that is no catalogue is told while the window
        // still shows the one it had (the window's own opening would offer only Abort,
        // Retry and Ignore, and Abort there ends the program).
        catalogue::Database::open(chosen.fileName)->close();
        settings().setValue(key::DatabaseName, chosen.fileName);
    } catch (const AppError& error) {
        reportTrapped(error, kTag);
        return;
    }
    window.p_RefreshData();
    window.p_CheckDataForm();
}

} // namespace sdx::shell
