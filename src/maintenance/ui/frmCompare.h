#pragma once

#include "maintenance/CompareRun.h"
#include "maintenance/ui/RunWindow.h"

namespace sdx::maintenance {

// The compare window: "C&ompare" checks that the file of every found record still
// exists and logs those that do not (UpdCompare_Init).
class frmCompare : public RunWindow
{
    Q_OBJECT
public:
    explicit frmCompare(catalogue::MainHost& host);

    const CompareRun& run() const { return m_run; }

public slots:
    void cmdCompare_Click() { startClicked(); }
    void cmdCancelCompare_Click() { cancelClicked(); }

private:
    FoundSetRun& foundSetRun() override { return m_run; }
    void startRun() override { m_run.UpdCompare_Init(); }

    CompareRun m_run;
};

} // namespace sdx::maintenance
