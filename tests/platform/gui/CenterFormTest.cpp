/*
 * Checks where p_CenterForm() puts a window, on the screen or over a parent, and which mouse
 * pointers it sets on the way. The expected position is worked out in twips, with the halved
 * difference cut to a whole twip, and then turned back into pixels, so it can differ from a plain
 * pixel centre.
 */
#include "platform/ui/CenterForm.h"

#include "platform/Twips.h"
#include "platform/ui/ScreenTwips.h"
#include "support/ScreenTwipsConversions.h"
#include "support/ScriptedToolkit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sdx;

// Records every pointer change, to see the hourglass come and go.
class PointerLog : public test::ScriptedToolkit
{
public:
    std::vector<MousePointer> changes;
    void setMousePointer(MousePointer pointer) override
    {
        changes.push_back(pointer);
        // Keeps mousePointer() up to date, which the parent test reads.
        ScriptedToolkit::setMousePointer(pointer);
    }
};

class CenterFormTest : public ::testing::Test, protected test::ScreenTwipsConversions
{
protected:
    PointerLog tk;
    // Whole-twips half of a difference, truncated toward zero.
    static double half(double difference) { return static_cast<double>(static_cast<long long>(difference) / 2); }
};

TEST_F(CenterFormTest, CentresOnTheScreenWithHourglassThenArrow)
{
    QWidget window;
    window.resize(px(9450), py(5880));
    tk.setMousePointer(MousePointer::Hourglass); // something else before: the arrow is left behind anyway
    // Drops the entry made by the setup line above, leaving those of the call under test.
    tk.changes.clear();

    p_CenterForm(&window);

    const double left = tx(screen.x()) + half(tx(screen.width()) - tx(window.width()));
    const double top = ty(screen.y()) + half(ty(screen.height()) - ty(window.height()));
    EXPECT_EQ(window.pos(), QPoint(px(left), py(top)));
    EXPECT_EQ(window.size(), QSize(px(9450), py(5880))) << "the size is kept";
    EXPECT_EQ(tk.changes, (std::vector<MousePointer> { MousePointer::Hourglass, MousePointer::Default }));
}

TEST_F(CenterFormTest, CentresOverTheParentKeepingNegativeOffsets)
{
    QWidget parent;
    parent.setGeometry(150, 120, 630, 392);
    QWidget child;
    child.resize(700, 450); // larger than the parent
    p_CenterForm(&child, &parent);

    // At 15 twips to the pixel the width difference is -1050 twips, half of it -525, so the left
    // edge lands at 2250 - 525 = 1725 twips, pixel 115. Clamping the offset at zero would leave it
    // at 150.
    const double left = tx(150) + half(tx(630) - tx(700));
    const double top = ty(120) + half(ty(392) - ty(450));
    EXPECT_EQ(child.pos(), QPoint(px(left), py(top)));
    EXPECT_LT(child.x(), parent.x());
    EXPECT_LT(child.y(), parent.y());
    EXPECT_EQ(tk.mousePointer(), MousePointer::Default);
}

} // namespace
