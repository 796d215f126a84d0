#include "records/RecordClipboard.h"

#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"
#include "records/RecordLine.h"

namespace sdx::records {

void cmdClipboard_Click(catalogue::RecordSource& dattabData)
{
    const catalogue::Recordset* rs = dattabData.recordset();
    if (!rs || (rs->bof() && rs->eof()))
        return;
    try {
        // Built before the clipboard is cleared, so a record that cannot be read does
        // not cost the user what the clipboard held.
        const QString line = recordLine(*rs);
        toolkit().clipboardClear();
        toolkit().clipboardSetText(line);
    } catch (const AppError& error) {
        reportTrapped(error, QStringLiteral("( frmtabData.cmdClipboard_Click)"));
    }
}

} // namespace sdx::records
