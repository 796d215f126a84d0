/*
 * Answers an empty path itself and passes others, natively encoded, to midi::fileExists.
 */
#include "maintenance/FileExists.h"

#include "midi/Lyrics.h"
#include "platform/NativePath.h"

namespace sdx::maintenance {

bool fFileExists(const QString& path)
{
    return !path.isEmpty() && midi::fileExists(platform::encodePath(path).toStdString());
}

} // namespace sdx::maintenance
