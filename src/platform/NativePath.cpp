#include "platform/NativePath.h"

#include <QFile>

namespace sdx::platform {

QByteArray encodePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString decodePath(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

} // namespace sdx::platform
