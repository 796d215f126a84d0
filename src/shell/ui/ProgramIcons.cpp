/*
 * Finds pictures by toolbar key, preferring the desktop theme's and falling back to the SVG files
 * built into the program.
 */
#include "shell/ui/ProgramIcons.h"

#include <QHash>

namespace sdx::shell {

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/icons/sonduvex32.svg"));
}

QString ownToolbarIconPath(const QString& key)
{
    // Keys match exactly, including case. The value is the file name without its ending, which can
    // differ from the key: "TogglePlayMode" gives ":/icons/actions/play.svg".
    static const QHash<QString, QString> files {
        { QStringLiteral("open"), QStringLiteral("open") },
        { QStringLiteral("scan"), QStringLiteral("scan") },
        { QStringLiteral("find"), QStringLiteral("find") },
        { QStringLiteral("sort"), QStringLiteral("sort") },
        { QStringLiteral("sequenzer"), QStringLiteral("sequenzer") },
        { QStringLiteral("mixer"), QStringLiteral("mixer") },
        { QStringLiteral("config"), QStringLiteral("config") },
        { QStringLiteral("viewlyrics"), QStringLiteral("viewlyrics") },
        { QStringLiteral("TogglePlayMode"), QStringLiteral("play") },
        { QStringLiteral("exit"), QStringLiteral("exit") },
    };
    const auto it = files.constFind(key);
    if (it == files.constEnd())
        return {};
    return QStringLiteral(":/icons/actions/%1.svg").arg(*it);
}

QIcon toolbarIcon(const QString& key, const QString& themeName)
{
    // The theme is asked first whether it has the name, so that a missing picture leads to the
    // program's own.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    const QString own = ownToolbarIconPath(key);
    return own.isEmpty() ? QIcon() : QIcon(own);
}

} // namespace sdx::shell
