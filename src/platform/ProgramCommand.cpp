#include "platform/ProgramCommand.h"

#include "platform/NativePath.h"

#include <QProcess>

#include <sys/stat.h>

namespace sdx {
namespace {

bool namesFile(const QString& path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && ::stat(platform::encodePath(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

ProgramCommand programCommand(const QString& setting, const QStringList& arguments)
{
    ProgramCommand command;
    if (namesFile(setting)) {
        command.program = setting;
    } else {
        QStringList words = QProcess::splitCommand(setting);
        if (!words.isEmpty())
            command.program = words.takeFirst();
        command.args = words;
    }
    command.args += arguments;
    return command;
}

} // namespace sdx
