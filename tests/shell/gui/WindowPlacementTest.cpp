#include "shell/ui/WindowPlacement.h"

#include "platform/Settings.h"
#include "platform/Twips.h"
#include "platform/ui/ScreenTwips.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sdx;
using namespace sdx::shell;

// Records every pointer change, to see the hourglass come and go.
class PointerLog : public test::ScriptedToolkit
{
public:
    std::vector<MousePointer> changes;
    void setMousePointer(MousePointer pointer) override
    {
        changes.push_back(pointer);
        ScriptedToolkit::setMousePointer(pointer);
    }
};

class WindowPlacementTest : public ::testing::Test
{
protected:
    PointerLog tk;
    test::MemorySettings store;
    double dpiX = screenDpiX();
    double dpiY = screenDpiY();
    QRect screen = QGuiApplication::primaryScreen()->geometry();

    int px(double twips) const { return twipsToPixels(twips, dpiX); }
    int py(double twips) const { return twipsToPixels(twips, dpiY); }
    double tx(int pixels) const { return pixelsToTwips(pixels, dpiX); }
    double ty(int pixels) const { return pixelsToTwips(pixels, dpiY); }
    // Whole-twips half of a difference, truncated toward zero.
    static double half(double difference) { return static_cast<double>(static_cast<long long>(difference) / 2); }
};

TEST_F(WindowPlacementTest, CentresOnTheScreenWithHourglassThenArrow)
{
    QWidget window;
    window.resize(px(9450), py(5880));
    tk.setMousePointer(MousePointer::Hourglass); // something else before: the arrow is left behind anyway
    tk.changes.clear();

    p_CenterForm(&window);

    const double left = tx(screen.x()) + half(tx(screen.width()) - tx(window.width()));
    const double top = ty(screen.y()) + half(ty(screen.height()) - ty(window.height()));
    EXPECT_EQ(window.pos(), QPoint(px(left), py(top)));
    EXPECT_EQ(window.size(), QSize(px(9450), py(5880))) << "the size is kept";
    EXPECT_EQ(tk.changes, (std::vector<MousePointer> { MousePointer::Hourglass, MousePointer::Default }));
}

TEST_F(WindowPlacementTest, CentresOverTheParentKeepingNegativeOffsets)
{
    QWidget parent;
    parent.setGeometry(150, 120, 630, 392);
    QWidget child;
    child.resize(700, 450); // larger than the parent
    p_CenterForm(&child, &parent);

    const double left = tx(150) + half(tx(630) - tx(700));
    const double top = ty(120) + half(ty(392) - ty(450));
    EXPECT_EQ(child.pos(), QPoint(px(left), py(top)));
    EXPECT_LT(child.x(), parent.x());
    EXPECT_LT(child.y(), parent.y());
    EXPECT_EQ(tk.mousePointer(), MousePointer::Default);
}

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
    EXPECT_EQ(store.value(key::YPos, {}), QString::number(static_cast<long long>(std::nearbyint(ty(173)))));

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
    first.setGeometry(-40, 77, 400, 300);
    saveWindowPosition(first);
    QWidget next;
    next.resize(400, 300);
    placeFromSettings(next);
    EXPECT_EQ(next.pos(), QPoint(-40, 77));
}

} // namespace
