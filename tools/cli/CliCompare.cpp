// sonduvex-cli compare [--catalogue FILE] [--where FIELD=EXAMPLE]...
//
// The compare window's run (CompareRun: UpdCompare_Init) over the records the examples
// select, or over the whole catalogue.

#include "Commands.h"
#include "RunConsole.h"

#include "maintenance/CompareRun.h"

int runCompare(const QStringList& args)
{
    RunCommand command;
    command.name = QStringLiteral("compare");
    command.missingFails = true;
    command.run
        = [](sdx::maintenance::FoundSet foundSet, sdx::maintenance::RunObserver& observer, const auto& started) {
              sdx::maintenance::CompareRun run(std::move(foundSet), observer);
              started(run);
              run.UpdCompare_Init();
              return run.counts();
          };
    return runOverFoundSet(command, args);
}
