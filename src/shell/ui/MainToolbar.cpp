/*
 * Builds the toolbar from toolbarTable() and turns presses into buttonClicked(key). The
 * constructor makes one action per table row and files it in m_actions, where setCheckedQuietly()
 * and button() look it up again. Checkable actions report through their toggled signal, the others
 * through triggered, and m_quiet silences the toggled handlers while the program itself sets a
 * state.
 */
#include "shell/ui/MainToolbar.h"

#include "shell/CommandTable.h"
#include "shell/ui/ProgramIcons.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace sdx::shell {
namespace {

// Keys after which a separator splits the toolbar into groups.
bool endsGroup(const QString& key)
{
    return key == QStringLiteral("scan") || key == QStringLiteral("sort") || key == QStringLiteral("mixer")
        || key == QStringLiteral("viewlyrics") || key == QStringLiteral("TogglePlayMode");
}

} // namespace

QIcon MainToolbar::iconFor(const QString& key, const QString& themeName)
{
    return toolbarIcon(key, themeName);
}

MainToolbar::MainToolbar(QMainWindow& window)
    : QObject(&window)
    , m_toolBar(new QToolBar(&window))
{
    m_toolBar->setObjectName(QStringLiteral("tlbMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);

    for (const ToolButtonDef& def : toolbarTable()) {
        auto* action = new QAction(iconFor(def.key, def.themeIcon), def.toolTip, m_toolBar);
        action->setObjectName(def.key);
        action->setToolTip(def.toolTip);
        action->setCheckable(def.kind == ToolKind::Check);
        m_toolBar->addAction(action);
        if (QWidget* widget = m_toolBar->widgetForAction(action))
            widget->setObjectName(def.key);
        m_actions.insert(def.key, action);
        // A copy of its own, because the handlers below outlive this pass of the loop. The action
        // must already be in m_actions here, since button(key) finds it there.
        const QString key = def.key;
        if (action->isCheckable()) {
            // A click toggles and then triggers; an assistive tool's toggle action
            // toggles only. Acting on the toggle serves both, once.
            connect(action, &QAction::toggled, this, [this, key] {
                if (!m_quiet)
                    emit buttonClicked(key);
            });
            if (QToolButton* toolButton = button(key)) {
                // Carries a toggle made on the button itself back to the action, whose toggled
                // signal then reports it. If the action changed first, both states agree and
                // nothing more happens.
                connect(toolButton, &QToolButton::toggled, action, [action](bool checked) {
                    if (action->isChecked() != checked)
                        action->setChecked(checked);
                });
            }
        } else {
            connect(action, &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
        }
        if (endsGroup(def.key))
            m_toolBar->addSeparator();
    }
}

void MainToolbar::setCheckedQuietly(const QString& key, bool checked)
{
    QAction* toggle = action(key);
    if (!toggle)
        return;
    // setChecked() emits toggled before it returns, so the flag has to be up only around this
    // call. An unchanged state emits nothing.
    m_quiet = true;
    toggle->setChecked(checked);
    m_quiet = false;
}

QToolButton* MainToolbar::button(const QString& key) const
{
    QAction* act = action(key);
    return act ? qobject_cast<QToolButton*>(m_toolBar->widgetForAction(act)) : nullptr;
}

} // namespace sdx::shell
