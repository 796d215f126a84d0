/*
 * Builds the menu bar from the menu table and keeps its menus and items reachable by index. An
 * item either reuses an action that the lookup supplies or gets a new one, and only the new ones
 * emit itemClicked; whoever owns a supplied action must handle its trigger. The constructor fills
 * both hashes before it first sets the status tips, since refreshStatusTips finds its actions
 * through them.
 */
#include "shell/ui/MainMenus.h"

#include "shell/CommandTable.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace sdx::shell {

MainMenus::MainMenus(QMenuBar& bar, const RecordActionLookup& recordAction)
    : QObject(&bar)
{
    for (const MenuDef& menuDef : menuTable()) {
        QMenu* menu = bar.addMenu(menuDef.caption);
        menu->setObjectName(menuDef.objectName);
        menu->menuAction()->setObjectName(menuDef.objectName);
        m_menus.insert(menuDef.index, menu);

        for (const MenuItemDef& def : menuDef.items) {
            QAction* action = nullptr;
            if (def.isSeparator()) {
                action = menu->addSeparator();
            } else if (QAction* owned = recordAction ? recordAction(def.index) : nullptr) {
                // The record page keeps this action's enabled state; the menu adds the
                // rest of its face.
                action = owned;
                action->setText(def.caption);
                menu->addAction(action);
            } else {
                action = menu->addAction(def.caption);
                action->setEnabled(def.enabled);
                action->setVisible(def.visible);
                const int index = def.index;
                // The index is captured by value because the lambda outlives this loop.
                connect(action, &QAction::triggered, this, [this, index] { emit itemClicked(index); });
            }
            action->setObjectName(menuItemObjectName(def.index));
            if (!def.shortcut.isEmpty())
                action->setShortcut(QKeySequence(def.shortcut, QKeySequence::PortableText));
            m_items.insert(def.index, action);
        }
    }
    refreshStatusTips(0);
}

void MainMenus::setMenuEnabled(int index, bool enabled)
{
    // A disabled top menu also silences the shortcuts of its items.
    if (QMenu* m = menu(index))
        m->menuAction()->setEnabled(enabled);
}

bool MainMenus::menuEnabled(int index) const
{
    QMenu* m = menu(index);
    return m && m->menuAction()->isEnabled();
}

// Items without a button name have no hint and are left alone. The others take that button's hint
// for the given edit mode, so this must run again when the mode has changed.
void MainMenus::refreshStatusTips(int editMode)
{
    for (const MenuDef& menuDef : menuTable()) {
        for (const MenuItemDef& def : menuDef.items) {
            if (def.button.isEmpty())
                continue;
            if (QAction* action = item(def.index))
                action->setStatusTip(hintFor(def.button, editMode));
        }
    }
}

} // namespace sdx::shell
