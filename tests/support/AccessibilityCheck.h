#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

namespace sdx::test {

// What a screen reader meets in a window: walks the window's accessibility tree and
// lists every control that can take the focus, is shown and has no accessible name,
// as "objectName (role)". Item view cells are not controls of their own and are left
// out (their names are their values).
//
//   EXPECT_EQ(unnamedFocusableControls(window), QStringList());
inline void collectUnnamedFocusable(QAccessibleInterface* iface, QStringList& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 64)
        return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    if (widget) {
        const QAccessible::State state = iface->state();
        if (state.focusable && !state.invisible && widget->isVisibleTo(widget->window())
            && iface->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::number(int(iface->role()), 16));
    }
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamedFocusable(iface->child(i), out, depth + 1);
}

inline QStringList unnamedFocusableControls(QWidget* window)
{
    QStringList out;
    collectUnnamedFocusable(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The accessible name of one widget, as a screen reader announces it.
inline QString accessibleNameOf(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace sdx::test
