#pragma once

#include <QString>
#include <QStringList>

namespace sdx {

// The desktop's default opener, used where the program once named "Notepad.exe".
inline const QString kDefaultOpener = QStringLiteral("xdg-open");

// Starts outside programs. Arguments are passed as separate argv entries, never as a
// command line split on blanks.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& args) = 0;
};

// The process launcher (startDetachedProcess unless a test or the program set another
// one).
ProgramLauncher& launcher();
void setLauncher(ProgramLauncher* launcher); // nullptr: back to the real one

} // namespace sdx
