#pragma once

#include <QString>

namespace sdx {

// The folder of the program file ('/' separators, no trailing '/'). Tests and the
// command-line companion may point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);

} // namespace sdx
