/*
 * Checks that window positions go to the settings store and come back from it in twips, while Qt
 * works in pixels. saveWindowPosition() writes XPos and YPos, and placeFromSettings() reads them
 * and falls back to centring. Both reach the store through the process-wide settings, which the
 * MemorySettings object created last has taken over.
 */
#include "shell/ui/WindowPlacement.h"

#include "platform/Settings.h"
#include "platform/Twips.h"
#include "platform/ui/ScreenTwips.h"
#include "support/MemorySettings.h"
#include "support/ScreenTwipsConversions.h"
#include "support/ScriptedToolkit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sdx;
using namespace sdx::shell;

// The conversion base reads the screen's resolution while it is constructed, so a QGuiApplication
// must already exist. At 96 dpi a pixel is 15 twips, and tx(100) gives 1500.
class WindowPlacementTest : public ::testing::Test, protected test::ScreenTwipsConversions
{
protected:
    test::ScriptedToolkit tk;
    test::MemorySettings store;
};

TEST_F(WindowPlacementTest, PlacesFromStoredPositionOrCentres)
{
    QWidget stored;
    stored.resize(300, 200);
    store.setValue(key::XPos, QString::number(tx(100)));
    store.setValue(key::YPos, QString::number(ty(50)));
    placeFromSettings(stored);
    EXPECT_EQ(stored.pos(), QPoint(100, 50));
    EXPECT_EQ(stored.size(), QSize(300, 200));

    QWidget fresh;
    fresh.resize(300, 200);
    // Centred by p_CenterForm() itself, so the test needs no screen size. It must have the same
    // size as the windows compared with it, because centring depends on the size.
    QWidget reference;
    reference.resize(300, 200);
    p_CenterForm(&reference);
    store.m_values.clear();
    placeFromSettings(fresh);
    EXPECT_EQ(fresh.pos(), reference.pos()) << "no XPos: centred on the screen";

    store.setValue(key::XPos, QStringLiteral("1500"));
    store.m_values.remove(key::YPos);
    QWidget halfKnown;
    halfKnown.resize(300, 200);
    placeFromSettings(halfKnown);
    EXPECT_EQ(halfKnown.pos(), reference.pos()) << "XPos without YPos: centred as well";
}

TEST_F(WindowPlacementTest, SavesTheEdgesInTwipsUnlessMinimized)
{
    QWidget window;
    window.setGeometry(128, 173, 400, 300);
    saveWindowPosition(window);
    EXPECT_EQ(store.value(key::XPos, {}), QString::number(tx(128)));
    // Rounded to a whole number, since a pixel is not a whole number of twips at every resolution:
    // at 100 dpi, 173 pixels are 2491.2 twips and 2491 is expected.
    EXPECT_EQ(store.value(key::YPos, {}), QString::number(static_cast<long long>(std::nearbyint(ty(173)))));

    // Takes over as the process store from here on, so its write count starts at zero and covers
    // the minimized window alone.
    test::MemorySettings other;
    QWidget minimized;
    minimized.setGeometry(10, 10, 400, 300);
    minimized.setWindowState(Qt::WindowMinimized);
    saveWindowPosition(minimized);
    EXPECT_EQ(other.writes(), 0);
    EXPECT_FALSE(other.contains(key::XPos));
}

TEST_F(WindowPlacementTest, SavedPositionPutsTheWindowBackWhereItWas)
{
    QWidget first;
    // A negative x, as on a screen to the left of the primary one, must survive the round trip; at
    // 96 dpi it is stored as -600.
    first.setGeometry(-40, 77, 400, 300);
    saveWindowPosition(first);
    QWidget next;
    next.resize(400, 300);
    placeFromSettings(next);
    EXPECT_EQ(next.pos(), QPoint(-40, 77));
}

} // namespace
