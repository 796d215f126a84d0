#pragma once

#include <QString>

namespace sdx {

// The folder of the program file ('/' separators, no trailing '/'). Tests and the
// command-line companion may point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);

// The folder of the default catalogue and of the activity log: the program folder
// while this user may write to it (a per-user installation), otherwise the user's
// data folder $XDG_DATA_HOME/Sonduvex32 (~/.local/share/Sonduvex32; a system-wide
// installation, whose program folder only root may write), made when missing.
QString dataFolder();

} // namespace sdx
