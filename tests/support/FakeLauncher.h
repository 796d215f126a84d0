#pragma once

#include "platform/ProgramLauncher.h"

#include <QList>

namespace sdx::test {

// A launcher for tests: records every start and answers with `succeeds`. Installs
// itself as the process launcher for its lifetime.
class FakeLauncher : public ProgramLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList args;
    };

    FakeLauncher() { setLauncher(this); }
    ~FakeLauncher() override { setLauncher(nullptr); }

    bool startDetached(const QString& program, const QStringList& args) override
    {
        starts.append({ program, args });
        return succeeds;
    }

    bool succeeds = true;
    QList<Start> starts;
};

} // namespace sdx::test
