#pragma once

#include <QString>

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
    // Shows the records that meet the condition, in the order given, in the found state
    // of find mode (entering find mode first). A host without a record page shows
    // nothing.
    virtual void showFoundRecords(const QString& condition, const QString& order)
    {
        (void)condition;
        (void)order;
    }
};

} // namespace sdx::catalogue
