#pragma once

#include "catalogue/Compaction.h"

#include <QString>

#include <functional>

namespace sdx::catalogue {

class RecordSource;

// The main window's record sources that have the catalogue open.
struct MainRecordSources
{
    RecordSource& dattabData;
    RecordSource& dattabClass;
    RecordSource& dattabStyle;
};

// Shows a status text while the program works; empty takes it away.
using StatusText = std::function<void(const QString&)>;

// Command 405: repairs and compacts the catalogue without asking. The busy pointer
// shows while it works, and a status text says what it is doing ("Compacting the
// catalogue…", then each long step), since a large catalogue takes a noticeable
// time; the record sources are closed first (and every other connection of the
// program to the file); "Compacting done" and p_RefreshData end a run that succeeded.
// A failure is shown with the source "( modSonduvex.CompactSonduvex)" and leaves the
// record sources closed until the next p_RefreshData. The status text is gone before
// either box shows.
void CompactSonduvex(const MainRecordSources& sources, const std::function<void()>& p_RefreshData,
    const StatusText& showStatus = {}, const CompactionProbe& probe = {});

} // namespace sdx::catalogue
