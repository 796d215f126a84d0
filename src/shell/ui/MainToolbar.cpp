#include "shell/ui/MainToolbar.h"

#include "shell/CommandTable.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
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

struct Glyph
{
    const char* text;
    QColor colour;
};

Glyph glyphFor(const QString& key)
{
    if (key == QStringLiteral("open"))
        return { "+", QColor(0x2e, 0x7d, 0x32) };
    if (key == QStringLiteral("scan"))
        return { "S", QColor(0x15, 0x65, 0xc0) };
    if (key == QStringLiteral("find"))
        return { "?", QColor(0x6a, 0x1b, 0x9a) };
    if (key == QStringLiteral("sort"))
        return { "\xe2\x86\x95", QColor(0x45, 0x5a, 0x64) }; // up-down arrow
    if (key == QStringLiteral("sequenzer"))
        return { "\xe2\x99\xaa", QColor(0xef, 0x6c, 0x00) }; // note
    if (key == QStringLiteral("mixer"))
        return { "M", QColor(0x00, 0x83, 0x8f) };
    if (key == QStringLiteral("config"))
        return { "C", QColor(0x5d, 0x40, 0x37) };
    if (key == QStringLiteral("viewlyrics"))
        return { "L", QColor(0x9e, 0x9d, 0x24) };
    if (key == QStringLiteral("TogglePlayMode"))
        return { "\xe2\x96\xb6", QColor(0xc6, 0x28, 0x28) }; // play triangle
    if (key == QStringLiteral("exit"))
        return { "X", QColor(0x42, 0x42, 0x42) };
    return { "", QColor(Qt::gray) };
}

QIcon drawnIcon(const QString& key)
{
    const Glyph glyph = glyphFor(key);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyph.colour);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(glyph.text));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon MainToolbar::iconFor(const QString& key, const QString& themeName)
{
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return drawnIcon(key);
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
        const QString key = def.key;
        connect(action, &QAction::triggered, this, [this, key] { emit buttonClicked(key); });
        if (endsGroup(def.key))
            m_toolBar->addSeparator();
    }
}

QToolButton* MainToolbar::button(const QString& key) const
{
    QAction* act = action(key);
    return act ? qobject_cast<QToolButton*>(m_toolBar->widgetForAction(act)) : nullptr;
}

} // namespace sdx::shell
