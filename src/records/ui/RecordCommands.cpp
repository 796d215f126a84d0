/*
 * Attaches find mode and sorting to a record page: the three search actions drive one FindMode
 * object, which the page is also told about, while bSort is passed on to the sorter.
 */
#include "records/ui/RecordCommands.h"

#include "records/ui/FindMode.h"
#include "records/ui/RecordPage.h"
#include "records/ui/RecordSort.h"

#include <QAction>

namespace sdx::records {

void installRecordCommands(RecordPage& page, std::function<bool()> bSort)
{
    auto* findMode = new FindMode(page);
    // As a child of the page, findMode is deleted with it.
    findMode->setParent(&page);
    page.setFindMode(findMode);
    QObject::connect(
        page.action(RecordCommand::SearchEnter), &QAction::triggered, findMode, &FindMode::cmdSearchEnter_Click);
    QObject::connect(page.action(RecordCommand::Search), &QAction::triggered, findMode, &FindMode::cmdSearch_Click);
    QObject::connect(
        page.action(RecordCommand::SearchExit), &QAction::triggered, findMode, &FindMode::cmdSearchExit_Click);
    new RecordSort(page, std::move(bSort));
}

} // namespace sdx::records
