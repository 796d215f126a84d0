#pragma once

#include <QString>
#include <QStringList>

namespace sdx::shell {

// What the program's command line asks for. The window takes at most one MIDI file
// (the file manager's "open with"); --help and --version are answered without a
// display, before the toolkit starts.
struct ProgramArguments
{
    enum class Action { Start, Help, Version, UsageError };
    Action action = Action::Start;
    QString file; // the file to show in the catalogue (absolute), empty for none
    QString error; // for UsageError: what was wrong
};

// `arguments` without the program name. A relative file name is taken from
// `workingFolder`. "--" ends the options, so a file named "-x" can be given.
ProgramArguments parseProgramArguments(const QStringList& arguments, const QString& workingFolder);

QString programUsageText();
QString programVersionText();

} // namespace sdx::shell
