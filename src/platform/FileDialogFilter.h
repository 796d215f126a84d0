#pragma once

#include <QString>
#include <QStringList>

namespace sdx {

// The program writes file-dialog filters as "Desc (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*":
// description and pattern list alternate, separated by "|", patterns by ";".
// Qt wants one entry per filter with the patterns in the last parenthesis, separated
// by blanks. "*.*" becomes "*", because on Linux many files have no dot in the name.
QStringList qtNameFilters(const QString& programFilter);

// The file name with the default extension (".MDB" or "MDB") appended when the chosen
// name has none and no file of the bare name exists; unchanged otherwise. The folder
// is in the program's text form; the file name may be as a dialog decoded it, so the
// name with the extension is looked up as a dialog's name is (fromDialogName).
QString withDefaultExtension(const QString& path, const QString& defaultExt);

} // namespace sdx
