#pragma once

#include "FoundSetOptions.h"

#include "maintenance/FoundSetRun.h"

#include <QStringList>

#include <functional>

// The frame of `sonduvex-cli update` and `sonduvex-cli compare`: the options, the found
// set, the run with live progress on a terminal, Ctrl+C as the Cancel button, every
// message on stderr naming the file it concerns, and the summary. The run itself is
// the window's own class. Every file the run found missing (and, for update, every one
// it could not handle) is named on standard output as the run meets it: a line
// "missing<TAB>name" or "failed<TAB>name" (NameOutput.h), or with --format json an
// object {"DiskVolume":...,"LongName":...,"status":"missing"}; the summary follows
// on standard output, or on standard error with -0 and json so that standard output
// holds only the data. Exit status: 0 when the run completed, 1 when a record could not
// be handled or the run failed (compare: also when a file is missing), 2 on bad usage,
// 130 when Ctrl+C stopped it.
struct RunCommand
{
    QString name; // "update"
    // Builds the run over the found set with the observer, hands it to `started` and
    // runs it; gives its counts.
    std::function<sdx::maintenance::RunCounts(sdx::maintenance::FoundSet, sdx::maintenance::RunObserver&,
        const std::function<void(const sdx::maintenance::FoundSetRun&)>& started)>
        run;
    bool rewrites = false; // the summary counts rewritten and failed records
    bool missingFails = false; // a missing file makes the exit status 1
};

int runOverFoundSet(const RunCommand& command, const QStringList& args);
