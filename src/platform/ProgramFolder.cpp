#include "platform/ProgramFolder.h"

#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace sdx {
namespace {
QString g_programFolder;
}

QString programFolder()
{
    if (g_programFolder.isEmpty() && QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return g_programFolder;
}

void setProgramFolder(const QString& folder)
{
    g_programFolder = QDir::cleanPath(folder);
}

QString dataFolder()
{
    const QString program = programFolder();
    // Only a folder this user may not write moves the data; a missing or unreadable
    // one stays the place, so that using it reports what is wrong with it.
    if (::access(platform::encodePath(program).constData(), W_OK) == 0
        || (errno != EACCES && errno != EROFS && errno != EPERM))
        return program;
    const QString data
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Sonduvex32");
    QDir().mkpath(data);
    return data;
}

} // namespace sdx
