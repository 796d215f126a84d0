#pragma once

#include "scan/AddOneFile.h"

#include <QString>

namespace sdx::catalogue {
class MainHost;
}

namespace sdx::scan {

inline const QString kOpenFileTitle = QStringLiteral("Sonduvex32 Open file");

// A MIDI file handed to the program (its command line, or a second start from the
// file manager): a catalogued file is shown as the one found record of find mode;
// another one is offered for adding as Ne&w Record does, and shown once added.
// While a scan, update or compare window is open nothing can be shown, and the user
// is told so.
void OpenFileInCatalogue(catalogue::MainHost& host, const QString& path);
// The same with another way of turning the file into a record (tests).
void OpenFileInCatalogue(catalogue::MainHost& host, const QString& path, const AddFileTo& addFile);

// The find condition of exactly one file: its path and volume label, the catalogue's
// unique key, as the store's filter syntax writes texts.
QString fileKeyCondition(const QString& longName, const QString& diskVolume);

} // namespace sdx::scan
