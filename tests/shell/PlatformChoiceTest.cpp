#include "shell/PlatformChoice.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace sdx::test {
namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return environment;
}

TEST(PlatformChoice, WaylandWithXWaylandRunsOnX11UnlessTheUserChose)
{
    const struct
    {
        QProcessEnvironment environment;
        const char* expected;
    } rows[] = {
        { environmentOf({ { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" } }), "xcb" },
        { environmentOf({ { "XDG_SESSION_TYPE", "wayland" }, { "DISPLAY", ":1" } }), "xcb" },
        // no XWayland: nothing to run on but Wayland
        { environmentOf({ { "WAYLAND_DISPLAY", "wayland-0" } }), "" },
        // an X11 session, or no desktop at all: Qt's own choice
        { environmentOf({ { "XDG_SESSION_TYPE", "x11" }, { "DISPLAY", ":0" } }), "" },
        { environmentOf({}), "" },
        // the user's choice stands, even an empty one
        { environmentOf({ { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" }, { "QT_QPA_PLATFORM", "wayland" } }),
            "" },
        { environmentOf({ { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" }, { "QT_QPA_PLATFORM", "" } }), "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(shell::preferredQtPlatform(row.environment), QByteArray(row.expected))
            << row.environment.toStringList().join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace sdx::test
