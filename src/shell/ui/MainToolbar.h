#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QMainWindow;
class QToolBar;
class QToolButton;

namespace sdx::shell {

// The toolbar tlbMain of the main window: one action per key of the toolbar table,
// in order; the action and its button both carry the key as object name. A click
// reports the key; so does any change of a toggle button's pressed state that the
// program did not make itself (a click, a key, an assistive tool's toggle action).
class MainToolbar : public QObject
{
    Q_OBJECT
public:
    explicit MainToolbar(QMainWindow& window);

    QToolBar* toolBar() const { return m_toolBar; }
    QAction* action(const QString& key) const { return m_actions.value(key); }
    QToolButton* button(const QString& key) const;

    // The theme's picture for the key, or the program's own when the theme has none.
    static QIcon iconFor(const QString& key, const QString& themeName);

    // Sets a toggle button's pressed state without acting on it (the program's own
    // bookkeeping, such as play mode ending by itself).
    void setCheckedQuietly(const QString& key, bool checked);

signals:
    void buttonClicked(const QString& key);

private:
    QToolBar* m_toolBar;
    QHash<QString, QAction*> m_actions;
    bool m_quiet = false;
};

} // namespace sdx::shell
