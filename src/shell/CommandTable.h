#pragma once

#include <QList>
#include <QString>

namespace sdx::shell {

// One item of a top menu. The index names the command (hundreds digit: 1 File,
// 2 Edit, 4 Options, 5 Help); a caption "-" is a separator.
struct MenuItemSpec
{
    int index = 0;
    QString caption;
    QString shortcut; // portable key sequence text ("Ctrl+N"); empty when none
    bool enabled = true;
    bool visible = true;
    // The hidden record button the item stands for (its hint is the item's status
    // tip), and whether the item runs that button's click action.
    QString button;
    bool runsButton = false;

    bool isSeparator() const { return caption == QStringLiteral("-"); }
};

struct MenuSpec
{
    int index = 0; // 100, 200, 400; 0 for Help, which has no index of its own
    QString objectName; // "mnuFile"
    QString caption; // "&File"
    QString itemGroup; // "mnuFileAction": item object names are "<group>_<index>"
    QList<MenuItemSpec> items;
};

// The menu bar of the main window, in order.
const QList<MenuSpec>& menuTable();
// The item with this index, or nullptr (indexes not in the table have no item).
const MenuItemSpec* findMenuItem(int index);
// The top menu an item index belongs to (100 for 101..199, ...), 0 for Help items.
int topMenuOf(int index);
// "mnuEditAction_204"
QString menuItemObjectName(int index);

enum class ToolKind { Push, Check };

// One button of the toolbar tlbMain; the key is also its object name.
struct ToolButtonSpec
{
    QString key;
    QString toolTip;
    ToolKind kind = ToolKind::Push;
    QString themeIcon; // name in the desktop icon theme
};

const QList<ToolButtonSpec>& toolbarTable();
const ToolButtonSpec* findToolButton(const QString& key);

// Status hints of the hidden record buttons of the main window.
struct HintSpec
{
    QString button; // "cmdEdit"
    QString caption; // hidden caption, "&Editieren"
    QString hint; // empty for cmdIgnore, whose hint depends on the edit mode
};

const QList<HintSpec>& hintTable();

// The hint of a record button; for cmdIgnore it follows the edit mode of the main
// record set (2 adding, 1 editing, no hint otherwise). Unknown buttons have none.
QString hintFor(const QString& button, int editMode);

} // namespace sdx::shell
