#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace sdx::shell {

// The four top menus of the main window, built from the menu table. Items whose
// command belongs to the record page are that page's own actions (their enabled state
// is the command's availability); the others are made here and report their index.
class MainMenus : public QObject
{
    Q_OBJECT
public:
    using RecordActionLookup = std::function<QAction*(int index)>;

    MainMenus(QMenuBar& bar, const RecordActionLookup& recordAction);

    // 100, 200, 400; 0 for Help.
    QMenu* menu(int index) const { return m_menus.value(index); }
    QAction* item(int index) const { return m_items.value(index); }
    void setMenuEnabled(int index, bool enabled);
    bool menuEnabled(int index) const;
    // Status tips follow the record buttons' hints; the discard hint depends on the
    // edit mode of the main record set.
    void refreshStatusTips(int editMode);

signals:
    void itemClicked(int index);

private:
    QHash<int, QMenu*> m_menus;
    QHash<int, QAction*> m_items;
};

} // namespace sdx::shell
