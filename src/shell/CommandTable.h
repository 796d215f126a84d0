#pragma once

#include <QList>
#include <QString>

namespace sdx::shell {

// One item of a top menu. The index names the command (hundreds digit: 1 File,
// 2 Edit, 4 Options, 5 Help); a caption "-" is a separator.
struct MenuItemDef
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

struct MenuDef
{
    int index = 0; // 100, 200, 400; 0 for Help, which has no index of its own
    QString objectName; // "mnuFile"
    QString caption; // "&File"
    QString itemGroup; // "mnuFileAction": item object names are "<group>_<index>"
    QList<MenuItemDef> items;
};

// The menu bar of the main window, in order.
const QList<MenuDef>& menuTable();
// The item with this index, or nullptr (indexes not in the table have no item).
const MenuItemDef* findMenuItem(int index);
// The top menu an item index belongs to (100 for 101..199, ...), 0 for Help items.
int topMenuOf(int index);
// "mnuEditAction_204"
QString menuItemObjectName(int index);

enum class ToolKind { Push, Check };

// One button of the toolbar tlbMain; the key is also its object name.
struct ToolButtonDef
{
    QString key;
    QString toolTip;
    ToolKind kind = ToolKind::Push;
    QString themeIcon; // name in the desktop icon theme
};

const QList<ToolButtonDef>& toolbarTable();
const ToolButtonDef* findToolButton(const QString& key);

// Status hints of the hidden record buttons of the main window.
struct HintDef
{
    QString button; // "cmdEdit"
    QString caption; // hidden caption, "&Editieren"
    QString hint; // empty for cmdIgnore, whose hint depends on the edit mode
};

const QList<HintDef>& hintTable();

// The hint of a record button; for cmdIgnore it follows the edit mode of the main
// record set (2 adding, 1 editing, no hint otherwise). Unknown buttons have none.
QString hintFor(const QString& button, int editMode);

} // namespace sdx::shell
