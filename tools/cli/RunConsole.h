#pragma once

#include "FoundSetOptions.h"

#include "maintenance/FoundSetRun.h"

#include <QStringList>

#include <functional>

// The frame of `sonduvex-cli update` and `sonduvex-cli compare`: the options, the found
// set, the run with live progress on a terminal, Ctrl+C as the Cancel button, every
// message on stderr naming the file it concerns, and the summary. The run itself is
// the window's own class. Exit status: 0 when the run completed, 1 when a record could
// not be handled or the run failed, 2 on bad usage, 130 when Ctrl+C stopped it.
struct RunCommand
{
    QString name; // "update"
    // Builds the run over the found set with the observer and runs it; gives its counts.
    std::function<sdx::maintenance::RunCounts(sdx::maintenance::FoundSet, sdx::maintenance::RunObserver&)> run;
    bool rewrites = false; // the summary counts rewritten and failed records
};

int runOverFoundSet(const RunCommand& command, const QStringList& args);
