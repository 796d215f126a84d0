#pragma once

#include "maintenance/UpdateRun.h"
#include "maintenance/ui/RunWindow.h"

namespace sdx::maintenance {

// The update window: "Update" re-reads the MIDI information of every found record
// (UpdateMidi_Init).
class frmUpdate : public RunWindow
{
    Q_OBJECT
public:
    explicit frmUpdate(catalogue::MainHost& host);

    const UpdateRun& run() const { return m_run; }
    UpdateRun& run() { return m_run; }

public slots:
    void cmdUpdate_Click() { startClicked(); }
    void cmdCancelUpdate_Click() { cancelClicked(); }

private:
    FoundSetRun& foundSetRun() override { return m_run; }
    void startRun() override { m_run.UpdateMidi_Init(); }

    UpdateRun m_run;
};

} // namespace sdx::maintenance
