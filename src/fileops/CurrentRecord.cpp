#include "fileops/CurrentRecord.h"

#include "catalogue/MainHost.h"
#include "catalogue/RecordSource.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/MountTable.h"

namespace sdx::fileops {

using catalogue::Recordset;

QString currentFilePath(catalogue::MainHost& host)
{
    const Recordset* rs = host.dattabData().recordset();
    if (!rs || rs->absolutePosition() < 0)
        return {};
    return recordFilePath(
        rs->value(QStringLiteral("LongName")).toString(), rs->value(QStringLiteral("DiskVolume")).toString());
}

Recordset& mainRecordset(catalogue::MainHost& host)
{
    Recordset* rs = host.dattabData().recordset();
    if (!rs)
        throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
    return *rs;
}

void storeOnCurrentRecord(catalogue::MainHost& host, const FieldValues& values)
{
    Recordset& rs = mainRecordset(host);
    // The record page writes its typed changes into the set only when it saves, so an
    // edit it has begun holds nothing of them yet and can be resumed after this store.
    const bool pageEditing = rs.editMode() == catalogue::dbEditInProgress;
    rs.edit();
    try {
        for (const auto& [field, value] : values)
            rs.setValue(field, value);
        rs.update();
    } catch (...) {
        rs.cancelUpdate();
        if (pageEditing)
            rs.edit();
        throw;
    }
    if (pageEditing) {
        rs.edit();
    } else {
        // Re-entering the record shows its new values in the record page.
        rs.setBookmark(rs.bookmark());
    }
    showRecordsChanged(host);
}

void showRecordsChanged(catalogue::MainHost& host)
{
    emit host.dattabData().recordsetChanged();
}

} // namespace sdx::fileops
