#pragma once

#include "maintenance/FileToRecord.h"

#include <QString>

#include <functional>

namespace sdx::catalogue {
class MainHost;
class Recordset;
} // namespace sdx::catalogue

namespace sdx::scan {

inline const QString kAddOneFileTitle = QStringLiteral("Sonduvex32 new record");
inline const QString kAddOneFileFilter = QStringLiteral("*.mid *.rmi|*.mid;*.rmi");
inline const QString kSaveNewRecordText = QStringLiteral("Save new record?");
inline const QString kSaveNewRecordTitle = QStringLiteral("Sonduvex32 Add new record");
inline const QString kAlreadyCataloguedText
    = QStringLiteral("Dieses Musikstück ist bereits in der Datenbank vorhanden");

using AddFileTo = std::function<maintenance::AddOutcome(const QString& path, catalogue::Recordset& tabData)>;

// Adds one file the user picks: the file dialog, gsSearchPath = the mount point of
// the file's file system (its drive root), CheckVolume, "Save new record?", then the
// new record through OpenFileForMidiInfo and a refresh of the main window.
void AddOneFile(catalogue::MainHost& host);
// The same with another way of turning the file into a record (tests).
void AddOneFile(catalogue::MainHost& host, const AddFileTo& addFile);

// The steps after the dialog, for a file chosen elsewhere (the file manager's "open
// with"): the volume check, "Save new record?", the new record and the refresh. True
// when the record was added.
bool AddChosenFile(catalogue::MainHost& host, const QString& path, const AddFileTo& addFile);

} // namespace sdx::scan
