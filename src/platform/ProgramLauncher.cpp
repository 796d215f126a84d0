/*
 * Hands out the launcher that was set, otherwise one that starts real processes. The pointer is
 * not owned, so whoever sets a launcher must keep it alive.
 */
#include "platform/ProgramLauncher.h"

#include "platform/ProcessStart.h"

namespace sdx {
namespace {

class ProcessLauncher : public ProgramLauncher
{
public:
    bool startDetached(const QString& program, const QStringList& args) override
    {
        return platform::startDetachedProcess(program, args).started();
    }
};

ProgramLauncher* g_launcher = nullptr;

} // namespace

ProgramLauncher& launcher()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}

void setLauncher(ProgramLauncher* launcher)
{
    g_launcher = launcher;
}

} // namespace sdx
