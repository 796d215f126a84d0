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
// ("rosegarden --nosplash", "\"/opt/My Seq/seq\" -x"). A value that names an existing
// file is taken whole, blanks and all. Otherwise it is split by the rules of
// QProcess::splitCommand (blanks separate words, double quotes group them, a tripled
// quote is a quote) when its first word names a program (an existing file, or
// a name on the PATH): that word is the program, the others its leading options. Any
// other value stays whole. The arguments follow as they are, each one argv entry,
// never split.
ProgramCommand programCommand(const QString& setting, const QStringList& arguments);

} // namespace sdx
