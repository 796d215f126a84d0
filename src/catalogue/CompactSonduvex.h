#pragma once

#include "catalogue/Compaction.h"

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

// Command 405: repairs and compacts the catalogue without asking. The busy pointer
// shows while it works; the record sources are closed first (and every other
// connection of the program to the file); "Compacting done" and p_RefreshData end a
// run that succeeded. A failure is shown with the source "( modSonduvex.CompactSonduvex)"
// and leaves the record sources closed until the next p_RefreshData.
void CompactSonduvex(
    const MainRecordSources& sources, const std::function<void()>& p_RefreshData, const CompactionProbe& probe = {});

} // namespace sdx::catalogue
