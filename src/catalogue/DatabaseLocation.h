#pragma once

#include "platform/Toolkit.h"

#include <QString>

#include <functional>

namespace sdx::catalogue {

// The catalogue file of the program folder: programFolder() + "/Sonduvex.mdb".
QString defaultDatabasePath();

// The catalogue a command names: a server location as it is, a file's path made
// absolute; empty for the default catalogue file.
QString commandCatalogue(const QString& given);

// The open-database dialog "Sonduvex Open database": catalogue files first, every
// file on request, an existing file only; preset with the path when there is one.
FileDialogRequest openDatabaseRequest(const QString& preset);

// The path of the catalogue file (or a server location, taken as it is): the setting
// "DatabaseName" or, without it,
// spDefault. While no file is found there, the open-database dialog asks for one
// (closeSplash runs first, so the splash window does not hide it); a chosen path is
// written to the setting at once. Gives an empty text when the dialog is cancelled,
// the setting left as it was.
QString sfGetDatabaseName(const QString& spDefault, const std::function<void()>& closeSplash = {});

} // namespace sdx::catalogue
