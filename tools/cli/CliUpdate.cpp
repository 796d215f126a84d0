// sonduvex-cli update [--catalogue FILE] [--where FIELD=EXAMPLE]...
//
// The update window's run (UpdateRun: UpdateMidi_Init and UpdateMidi_Do) over the
// records the examples select, or over the whole catalogue.

#include "Commands.h"
#include "RunConsole.h"

#include "maintenance/UpdateRun.h"

int runUpdate(const QStringList& args)
{
    RunCommand command;
    command.name = QStringLiteral("update");
    command.rewrites = true;
    command.run = [](sdx::maintenance::FoundSet foundSet, sdx::maintenance::RunObserver& observer) {
        sdx::maintenance::UpdateRun run(std::move(foundSet), observer);
        run.UpdateMidi_Init();
        return run.counts();
    };
    return runOverFoundSet(command, args);
}
