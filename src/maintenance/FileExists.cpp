#include "maintenance/FileExists.h"

#include "midi/Lyrics.h"

#include <QFile>

namespace sdx::maintenance {

bool fFileExists(const QString& path)
{
    return !path.isEmpty() && midi::fileExists(QFile::encodeName(path).toStdString());
}

} // namespace sdx::maintenance
