#pragma once

#include <QIcon>
#include <QString>

namespace sdx::shell {

// The program's own pictures, built into it as SVG: the program icon and one picture
// per toolbar key. They share one look (mid-tone fills with a dark outline) so that
// every picture reads on light and on dark bars.
QIcon programIcon();

// The resource path of the program's own picture for a toolbar key, empty for an
// unknown key.
QString ownToolbarIconPath(const QString& key);

// The desktop theme's picture when the theme has the name, else the program's own.
QIcon toolbarIcon(const QString& key, const QString& themeName);

} // namespace sdx::shell
