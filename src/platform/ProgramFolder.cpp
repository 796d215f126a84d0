/*
 * Holds an override for the folder; while it is empty, Qt supplies the answer, provided an
 * application object exists.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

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

} // namespace sdx
