#pragma once

#include <QString>
#include <QStringList>

namespace sdx {

// A configured program ("Sequencer1", "Mixer", "Viewer") turned into what a process
// start needs: the program and its argument vector.
struct ProgramCommand
{
    QString program;
    QStringList args;
};

// The setting names a program file, or a command with options of its own
// ("rosegarden --nosplash", "'/opt/My Seq/seq' -x"). A value that names an existing
// file is taken whole, blanks and all; any other value is split by shell word rules
// (QProcess::splitCommand) into the program and its leading options. The arguments
// follow as they are, each one argv entry, never split.
ProgramCommand programCommand(const QString& setting, const QStringList& arguments);

} // namespace sdx
