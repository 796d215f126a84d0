/*
 * Chooses the window system back end from environment variables alone; the answer has to be
 * applied before the application object is created, when Qt picks its platform.
 */
#include "shell/PlatformChoice.h"

namespace sdx::shell {

QByteArray preferredQtPlatform(const QProcessEnvironment& environment)
{
    if (environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        return {};
    // Either sign is enough; an empty WAYLAND_DISPLAY counts as unset.
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QStringLiteral("wayland"), Qt::CaseInsensitive)
            == 0;
    const bool xwayland = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (wayland && xwayland)
        return QByteArrayLiteral("xcb");
    return {};
}

} // namespace sdx::shell
