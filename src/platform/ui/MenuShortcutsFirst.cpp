/*
 * Lets menu shortcuts win over an input widget that would use the same keys itself. Qt offers such
 * a key to the focused widget as a ShortcutOverride event, and accepting it turns the key into
 * ordinary input. A filter shared by the registered widgets stops that event, unaccepted, when a
 * reachable action of the same window has the key.
 */
#include "platform/ui/MenuShortcutsFirst.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace sdx {
namespace {

// An item inside a disabled menu cannot be chosen, whatever its own state.
bool reachable(const QAction* action)
{
    if (!action->isEnabled() || !action->isVisible())
        return false;
    // The climb goes through each menu's own action up to the top. One open path is enough; an
    // action in no menu depends on its own state alone.
    bool inMenu = false;
    for (QObject* owner : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            inMenu = true;
            if (reachable(menu->menuAction()))
                return true;
        }
    }
    return !inMenu;
}

bool windowClaims(const QWidget* input, const QKeySequence& keys)
{
    const QWidget* window = input->window();
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcuts().contains(keys) && reachable(action))
            return true;
    }
    return false;
}

class MenuShortcutsFirst : public QObject
{
public:
    static MenuShortcutsFirst& instance()
    {
        static MenuShortcutsFirst filter;
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        auto* input = qobject_cast<QWidget*>(watched);
        // The keypad flag is dropped so that Ctrl with the keypad's 5 matches a shortcut written
        // as Ctrl+5.
        const QKeySequence keys(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (input && windowClaims(input, keys)) {
            // Not taken by the box: the shortcut map gets the key.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void giveMenuShortcutsPriority(QWidget* input)
{
    if (input)
        input->installEventFilter(&MenuShortcutsFirst::instance());
}

} // namespace sdx
