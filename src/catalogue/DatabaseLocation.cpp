#include "catalogue/DatabaseLocation.h"

#include "catalogue/Database.h"
#include "catalogue/ServerLocation.h"
#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "platform/Toolkit.h"

#include <QFileInfo>

namespace sdx::catalogue {
namespace {

// A look-up that cannot tell (an unreadable folder, a missing medium) counts as not
// found, like a missing file. A server catalogue is not looked for here: opening it
// tells whether the server is there (and the opening's error flow offers Retry).
bool catalogueFileFound(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (isServerLocation(path))
        return true;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

QString defaultDatabasePath()
{
    return dataFolder() + QStringLiteral("/Sonduvex.mdb");
}

QString commandCatalogue(const QString& given)
{
    if (isServerLocation(given))
        return given;
    return QFileInfo(given.isEmpty() ? defaultDatabasePath() : given).absoluteFilePath();
}

FileDialogRequest openDatabaseRequest(const QString& preset)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Sonduvex Open database");
    request.filter = QStringLiteral("Access DBs (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*");
    request.defaultExt = QStringLiteral(".MDB");
    request.mustExist = true;
    if (!preset.isEmpty())
        request.fileName = preset;
    return request;
}

QString sfGetDatabaseName(const QString& spDefault, const std::function<void()>& closeSplash)
{
    QString path = settings().value(key::DatabaseName, spDefault);
    // A system-wide installation has no installer run per user: the first start
    // makes the user's empty catalogue in the data folder, as the run script does in
    // a per-user program folder. Nothing else is ever created here.
    if (!catalogueFileFound(path) && path == defaultDatabasePath() && dataFolder() != programFolder()
        && settings().value(key::DatabaseName).isEmpty()) {
        try {
            Database::createIfMissing(path);
        } catch (const AppError&) {
            // The dialog below asks for a catalogue, as for any missing one.
        }
    }
    while (!catalogueFileFound(path)) {
        if (closeSplash)
            closeSplash();
        const FileDialogResult result = toolkit().showOpen(openDatabaseRequest(path));
        if (result.error != 0)
            return {};
        path = result.fileName;
        // The choice is remembered at once. A store that refuses it is reported as a
        // failure of the opening routine (Retry writes again, Ignore opens the chosen
        // file for this run); Abort gives up the opening like a cancelled dialog.
        if (!path.isEmpty() && runStep(kOopsText, QStringLiteral("p_RefreshData"), [&] {
                settings().setValue(key::DatabaseName, path);
            }) == StepsResult::Aborted)
            return {};
    }
    return path;
}

} // namespace sdx::catalogue
