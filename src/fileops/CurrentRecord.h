#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace sdx::catalogue {
class MainHost;
class Recordset;
} // namespace sdx::catalogue

namespace sdx::fileops {

// The file of the current record of the main window's set (the path its LongName box
// shows, or where that lies on this machine for a file on a share, recordFilePath):
// empty when no set is open, no record is current or its share is not mounted.
QString currentFilePath(catalogue::MainHost& host);

// The main window's set; AppError 91 when none is open.
catalogue::Recordset& mainRecordset(catalogue::MainHost& host);

using FieldValues = QList<QPair<QString, QVariant>>;

// Stores the values on the current record. A store that fails leaves the record with
// its old values and throws AppError. An edit the record page has begun goes on with
// the stored values; otherwise the page and the list show the stored record at once.
void storeOnCurrentRecord(catalogue::MainHost& host, const FieldValues& values);

// The page's list shows the set again (records were deleted or changed).
void showRecordsChanged(catalogue::MainHost& host);

} // namespace sdx::fileops
