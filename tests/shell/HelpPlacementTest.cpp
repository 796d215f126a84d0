/*
 * Feeds rows of main window rectangle, help size and expected corner to helpWindowPosition on one
 * fixed 1920 by 1080 screen.
 */
#include "shell/HelpPlacement.h"

#include <gtest/gtest.h>

namespace sdx::shell {
namespace {

struct PlacementCase
{
    const char* what;
    QRect main;
    QSize help;
    QPoint expected;
};

class HelpPlacementTable : public ::testing::TestWithParam<PlacementCase>
{
};

const QRect kScreen(0, 0, 1920, 1080);

TEST_P(HelpPlacementTable, KeepsTheMainWindowInSight)
{
    const PlacementCase& c = GetParam();
    // The row's text is printed on failure, which tells the rows apart.
    EXPECT_EQ(helpWindowPosition(c.main, c.help, kScreen), c.expected) << c.what;
}

// The first row gives x = 100 + 700 + 8 = 808, the second 1000 - 8 - 640 = 352. Without room the
// result is clamped: 1920 - 640 = 1280, and a low window's y becomes 1080 - 520 = 560.
INSTANTIATE_TEST_SUITE_P(HelpPlacement, HelpPlacementTable,
    ::testing::Values(
        PlacementCase { "room on the right", QRect(100, 200, 700, 500), QSize(640, 520), QPoint(808, 200) },
        PlacementCase { "room only on the left", QRect(1000, 200, 700, 500), QSize(640, 520), QPoint(352, 200) },
        PlacementCase {
            "no room: the wider side, on the screen", QRect(400, 100, 1000, 600), QSize(640, 520), QPoint(1280, 100) },
        PlacementCase { "no room, more on the left", QRect(400, 100, 1400, 600), QSize(640, 520), QPoint(0, 100) },
        PlacementCase {
            "low main window: moved up into the screen", QRect(100, 900, 700, 150), QSize(640, 520), QPoint(808, 560) },
        PlacementCase {
            "larger than the screen: top left", QRect(100, 100, 700, 500), QSize(2000, 1200), QPoint(0, 0) }));

} // namespace
} // namespace sdx::shell
