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
    for (const MenuSpec& menuSpec : menuTable()) {
        QMenu* menu = bar.addMenu(menuSpec.caption);
        menu->setObjectName(menuSpec.objectName);
        menu->menuAction()->setObjectName(menuSpec.objectName);
        m_menus.insert(menuSpec.index, menu);

        for (const MenuItemSpec& spec : menuSpec.items) {
            QAction* action = nullptr;
            if (spec.isSeparator()) {
                action = menu->addSeparator();
            } else if (QAction* owned = recordAction ? recordAction(spec.index) : nullptr) {
                // The record page keeps this action's enabled state; the menu adds the
                // rest of its face.
                action = owned;
                action->setText(spec.caption);
                menu->addAction(action);
            } else {
                action = menu->addAction(spec.caption);
                action->setEnabled(spec.enabled);
                action->setVisible(spec.visible);
                const int index = spec.index;
                connect(action, &QAction::triggered, this, [this, index] { emit itemClicked(index); });
            }
            action->setObjectName(menuItemObjectName(spec.index));
            if (!spec.shortcut.isEmpty())
                action->setShortcut(QKeySequence(spec.shortcut, QKeySequence::PortableText));
            m_items.insert(spec.index, action);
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

void MainMenus::refreshStatusTips(int editMode)
{
    for (const MenuSpec& menuSpec : menuTable()) {
        for (const MenuItemSpec& spec : menuSpec.items) {
            if (spec.button.isEmpty())
                continue;
            if (QAction* action = item(spec.index))
                action->setStatusTip(hintFor(spec.button, editMode));
        }
    }
}

} // namespace sdx::shell
