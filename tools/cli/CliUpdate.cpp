// sonduvex-cli update [--catalogue FILE] [--where FIELD=EXAMPLE]...
//
// The update window's run (UpdateRun: UpdateMidi_Init and UpdateMidi_Do) over the
// records the examples select, or over the whole catalogue. As for the scan, --workers
// N reads the files ahead with N threads (1 to the machine's cores, at least 8)
// instead of as many as the machine gives (for measurements; not in the usage).

#include "Commands.h"
#include "RunConsole.h"
#include "Usage.h"

#include "maintenance/UpdateRun.h"
#include "maintenance/WorkerThreads.h"

namespace {

// Takes --workers N out of the arguments: 0 when not given, -1 when N is no number
// from 1 to maxWorkers() (the reason printed).
int takeWorkers(QStringList& args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--workers"));
    if (at < 0)
        return 0;
    bool number = false;
    const int workers = at + 1 < args.size() ? args[at + 1].toInt(&number) : 0;
    if (!number || workers < 1 || workers > sdx::maintenance::maxWorkers()) {
        sdx::cli::usageError(QStringLiteral("update"),
            QStringLiteral("--workers needs a number from 1 to %1").arg(sdx::maintenance::maxWorkers()));
        return -1;
    }
    args.remove(at, 2);
    return workers;
}

} // namespace

int runUpdate(const QStringList& arguments)
{
    QStringList args = arguments;
    const int workers = takeWorkers(args);
    if (workers < 0)
        return 2;
    RunCommand command;
    command.name = QStringLiteral("update");
    command.rewrites = true;
    command.run
        = [workers](sdx::maintenance::FoundSet foundSet, sdx::maintenance::RunObserver& observer, const auto& started) {
              sdx::maintenance::UpdateRun run(std::move(foundSet), observer);
              started(run);
              if (workers > 0)
                  run.setWorkers(workers);
              run.UpdateMidi_Init();
              return run.counts();
          };
    return runOverFoundSet(command, args);
}
