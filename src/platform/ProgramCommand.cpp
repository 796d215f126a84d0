#include "platform/ProgramCommand.h"

#include "platform/NativePath.h"
#include "platform/ProcessStart.h"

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

// A first word that names a program: an existing file, or a name found on the PATH.
bool namesProgram(const QString& word)
{
    if (word.contains(QLatin1Char('/')))
        return namesFile(word);
    return !platform::findOnPath(platform::encodePath(word)).isEmpty();
}

} // namespace

ProgramCommand programCommand(const QString& setting, const QStringList& arguments)
{
    ProgramCommand command;
    QStringList words = QProcess::splitCommand(setting);
    if (namesFile(setting) || words.isEmpty() || !namesProgram(words.first())) {
        // A program file, or a path that names nothing (its start fails with the
        // whole name in the report).
        command.program = setting;
    } else {
        command.program = words.takeFirst();
        command.args = words;
    }
    command.args += arguments;
    return command;
}

} // namespace sdx
