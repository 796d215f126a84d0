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
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace sdx::records {
namespace {

const QString kTitle = QStringLiteral("Sonduvex32 Deleting Records");

// While the records are deleted the window's events are handed out after every record,
// but no command may run meanwhile: a scan, a compaction or a second bulk delete would
// meet the batch under way on the catalogue. The menus and toolbars of the window are
// switched off for that time, browsing and repainting go on.
class CommandsOff
{
public:
    explicit CommandsOff(QWidget* window)
    {
        if (!window)
            return;
        for (QWidget* bar : window->findChildren<QMenuBar*>())
            switchOff(bar);
        for (QWidget* bar : window->findChildren<QToolBar*>())
            switchOff(bar);
    }
    ~CommandsOff()
    {
        for (const QPointer<QWidget>& bar : m_switchedOff) {
            if (bar)
                bar->setEnabled(true);
        }
    }
    CommandsOff(const CommandsOff&) = delete;
    CommandsOff& operator=(const CommandsOff&) = delete;

private:
    void switchOff(QWidget* bar)
    {
        if (!bar->isEnabled())
            return;
        bar->setEnabled(false);
        m_switchedOff << bar;
    }
    QList<QPointer<QWidget>> m_switchedOff;
};

} // namespace

void p_DeleteMoreRecords(RecordPage& page)
{
    catalogue::Recordset* rs = page.recordset();
    if (!rs || BulkDeletion::running())
        return;
    // The found set as shown: the records it held when the find ran, less those
    // deleted since through the window.
    const auto n = static_cast<qsizetype>(rs->keys().size());
    const int answer = toolkit().msgBox(
        QStringLiteral("Delete all selected %1 records, are You sure?").arg(n), mb::YesNo + mb::Question, kTitle);
    if (answer != answer::Yes)
        return;

    BulkDeletion::Result result;
    std::unique_ptr<catalogue::Recordset> remaining;
    {
        WaitPointer wait;
        CommandsOff commandsOff(page.window());
        std::unique_ptr<BulkDeletion> deletion;
        const StepsResult begun = runStep(QStringLiteral("Error on delete"), QStringLiteral("p_DeleteMoreRecords"),
            [&] { deletion = std::make_unique<BulkDeletion>(*page.recordset()); });
        if (begun == StepsResult::Aborted || !deletion)
            return;
        result = deletion->run();
        remaining = deletion->takeRemaining();
    }
    if (result.aborted) {
        // Still in find mode: the found set without the records that are gone.
        runStep(kOopsText, QStringLiteral("p_DeleteMoreRecords"), [&] {
            if (!remaining)
                return;
            if (!(remaining->bof() && remaining->eof())) {
                remaining->moveLast();
                remaining->moveFirst();
            }
            page.dattabData().setRecordset(std::move(remaining));
        });
        page.p_CheckDataForm();
        return;
    }
    // The number actually deleted: records passed over with Ignore, and records that
    // another program had deleted already, are not counted.
    toolkit().msgBox(QStringLiteral("%1 records deleted").arg(result.deleted), mb::Information, kTitle);
    page.findMode().cmdSearchExit_Click();
}

} // namespace sdx::records
