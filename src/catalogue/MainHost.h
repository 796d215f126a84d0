#pragma once

class QWidget;

namespace sdx::catalogue {

class RecordSource;

// What the feature windows (scan, update, compare, file operations, playback) need of
// the main window. The main window implements it; tests may fake it.
class MainHost
{
public:
    virtual ~MainHost() = default;
    virtual QWidget* mainWindow() = 0;
    virtual RecordSource& dattabData() = 0;
    // The busy rule: minimise, disable the toolbar and menus 100, 200, 400 (true);
    // back to normal and enable them again (false). Also sets gbBusy.
    virtual void setBusy(bool busy) = 0;
    virtual void p_RefreshData() = 0;
    virtual void p_CheckDataForm() = 0;
};

} // namespace sdx::catalogue
