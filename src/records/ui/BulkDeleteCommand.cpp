#include "records/ui/BulkDeleteCommand.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"
#include "records/BulkDeletion.h"
#include "records/WaitPointer.h"
#include "records/ui/FindMode.h"
#include "records/ui/RecordPage.h"

#include <QAction>

namespace sdx::records {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Deleting Records");

} // namespace

void p_DeleteMoreRecords(RecordPage& page)
{
    catalogue::Recordset* rs = page.recordset();
    if (!rs || BulkDeletion::running())
        return;
    const int n = rs->recordCount();
    const int answer = toolkit().msgBox(
        QStringLiteral("Delete all selected %1 records, are You sure?").arg(n), mb::YesNo + mb::Question, kTitle);
    if (answer != answer::Yes)
        return;

    BulkDeletion::Result result;
    {
        WaitPointer wait;
        std::unique_ptr<BulkDeletion> deletion;
        const StepsResult begun = runStep(QStringLiteral("Error on delete"), QStringLiteral("p_DeleteMoreRecords"),
            [&] { deletion = std::make_unique<BulkDeletion>(*page.recordset()); });
        if (begun == StepsResult::Aborted || !deletion)
            return;
        result = deletion->run();
    }
    if (result.aborted) {
        // Still in find mode: the found set without the records that are gone.
        runStep(kOopsText, QStringLiteral("p_DeleteMoreRecords"), [&] {
            catalogue::Recordset* shown = page.recordset();
            if (!shown)
                return;
            std::unique_ptr<catalogue::Recordset> left = shown->openRecordset();
            if (!(left->bof() && left->eof())) {
                left->moveLast();
                left->moveFirst();
            }
            page.dattabData().setRecordset(std::move(left));
        });
        page.p_CheckDataForm();
        return;
    }
    // The number actually deleted: records passed over with Ignore are still there.
    toolkit().msgBox(QStringLiteral("%1 records deleted").arg(result.deleted), mb::Information, kTitle);
    page.findMode().cmdSearchExit_Click();
}

} // namespace sdx::records
