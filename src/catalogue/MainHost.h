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
    // The same for a set of numbered groups (the twins of Find duplicates): while it
    // is shown, the position text names the current record's group ("duplicate group
    // 1", groupNoun and the field's value) and the list view shows the field that
    // numbers them. A host that cannot shows the records alone.
    virtual void showFoundGroups(
        const QString& condition, const QString& order, const QString& groupField, const QString& groupNoun)
    {
        (void)groupField;
        (void)groupNoun;
        showFoundRecords(condition, order);
    }
};

} // namespace sdx::catalogue
