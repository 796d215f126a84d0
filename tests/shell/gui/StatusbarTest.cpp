/*
 * Drives clsStatusbar against real Qt widgets, with the pointer position supplied by the scripted
 * toolkit instead of the mouse. ShowText() puts a text into the display control, remembers the
 * source widget's screen rectangle and starts the timer. Check(), called directly or through the
 * timer's ticks, compares tk.cursor with that rectangle and clears the text and stops the timer
 * once the pointer is outside. Tests that call Check() themselves do not depend on timing, because
 * no tick arrives without event processing.
 */
#include "shell/ui/clsStatusbar.h"

#include "support/GuiWait.h"
#include "support/ScriptedToolkit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace sdx::shell {
namespace {

// A window with two buttons and a status bar, and a status object wired to them.
class StatusbarTest : public ::testing::Test
{
protected:
    // The geometry is fixed so that the two buttons never overlap: in screen coordinates first
    // spans x from 110 and second from 300. The window is shown, since the tests compare global
    // positions.
    StatusbarTest()
    {
        window.setGeometry(100, 80, 400, 300);
        first = new QPushButton(QStringLiteral("first"), &window);
        first->setGeometry(10, 20, 80, 30);
        second = new QPushButton(QStringLiteral("second"), &window);
        second->setGeometry(200, 20, 80, 30);
        bar = new QStatusBar(&window);
        bar->setGeometry(0, 270, 400, 30);
        window.show();
        status.setTimer(&timer);
        status.setDisplayControl(bar);
    }

    // Five pixels in from the top left corner, well within the 80 by 30 buttons. It is computed on
    // each call, so it follows the window when that moves.
    QPoint inside(QWidget* w) const { return w->mapToGlobal(QPoint(5, 5)); }

    // Declared first, so the toolkit is installed before the window and the status object exist
    // and goes away after them.
    test::ScriptedToolkit tk;
    QWidget window;
    QPushButton* first;
    QPushButton* second;
    QStatusBar* bar;
    QTimer timer;
    clsStatusbar status;
};

TEST_F(StatusbarTest, ShowsTheTextAndStartsTheTimerWithTheDefaultInterval)
{
    status.ShowText(QStringLiteral("Hinweis"), first);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Hinweis"));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_EQ(status.sourceRect(), QRect(first->mapToGlobal(QPoint(0, 0)), first->size()));

    // A changed Interval takes effect with the next ShowText(), which also restarts the timer for
    // the same source.
    status.Interval = 120;
    status.ShowText(QStringLiteral("Anders"), first);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Anders"));
    EXPECT_EQ(timer.interval(), 120);
}

TEST(StatusbarMarks, NothingHappensUntilTimerDisplayAndSourceAreSet)
{
    test::ScriptedToolkit tk;
    QStatusBar bar;
    QPushButton button;
    QTimer timer;

    clsStatusbar noTimer;
    noTimer.setDisplayControl(&bar);
    noTimer.ShowText(QStringLiteral("x"), &button);
    EXPECT_TRUE(bar.currentMessage().isEmpty());

    clsStatusbar noDisplay;
    noDisplay.setTimer(&timer);
    // Started by hand so that a stop can be observed; an idle timer would pass the check below
    // either way.
    timer.start(1000);
    noDisplay.ShowText(QStringLiteral("x"), &button);
    EXPECT_FALSE(timer.isActive()) << "the timer is stopped before the marks are looked at";
    EXPECT_TRUE(bar.currentMessage().isEmpty());

    clsStatusbar noSource;
    noSource.setTimer(&timer);
    noSource.setDisplayControl(&bar);
    noSource.ShowText(QStringLiteral("x"));
    EXPECT_TRUE(bar.currentMessage().isEmpty());
    EXPECT_FALSE(timer.isActive());
    // This point would count as outside of a remembered rectangle, so Check() has every reason to
    // act if it had one.
    tk.cursor = QPoint(-5000, -5000);
    noSource.Check(); // no source rectangle yet: nothing to compare with
    EXPECT_FALSE(timer.isActive());
}

TEST_F(StatusbarTest, CheckKeepsTheTextOnTheEdgesAndClearsItJustOutside)
{
    const QRect r(first->mapToGlobal(QPoint(0, 0)), first->size());
    // One past QRect::right(), because the kept area includes x + width and y + height. With first
    // at (110, 100) and 80 by 30 in size, the pointer is still inside at (190, 130), while x = 191
    // or y = 131 clears the text. QRect::contains() would already refuse 190.
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const struct
    {
        QPoint pointer;
        bool kept;
    } cases[] = {
        { QPoint(r.x() + 3, r.y() + 3), true },
        { QPoint(r.x(), r.y()), true },
        { QPoint(right, bottom), true },
        { QPoint(r.x(), bottom), true },
        { QPoint(right, r.y()), true },
        { QPoint(r.x() - 1, r.y() + 3), false },
        { QPoint(right + 1, r.y() + 3), false },
        { QPoint(r.x() + 3, r.y() - 1), false },
        { QPoint(r.x() + 3, bottom + 1), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x() << "," << c.pointer.y());
        // Shown anew for each case, since a case that clears leaves the message empty and the
        // timer stopped for the next one.
        status.ShowText(QStringLiteral("Hinweis"), first);
        tk.cursor = c.pointer;
        status.Check();
        EXPECT_EQ(bar->currentMessage(), c.kept ? QStringLiteral("Hinweis") : QString());
        EXPECT_EQ(timer.isActive(), c.kept);
    }
}

TEST_F(StatusbarTest, TheTimerClearsTheTextAfterThePointerLeft)
{
    status.Interval = 20;
    tk.cursor = inside(first);
    status.ShowText(QStringLiteral("Hinweis"), first);
    QCoreApplication::processEvents();
    // The predicate never holds, so this only pumps events for 80 ms; at an interval of 20 ms that
    // leaves room for about four ticks.
    test::waitUntil([] { return false; }, 80); // several ticks with the pointer inside
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Hinweis"));
    EXPECT_TRUE(timer.isActive());

    tk.cursor = QPoint(-100, -100);
    // Both conditions are awaited together, so the test passes only when the text is gone and the
    // timer has stopped as well. The wait ends early once they hold, and one second is just the
    // upper limit.
    EXPECT_TRUE(test::waitUntil([&] { return bar->currentMessage().isEmpty() && !timer.isActive(); }, 1000));
}

TEST_F(StatusbarTest, AnotherSourceReplacesTheTextAndTheRectangleAtOnce)
{
    status.ShowText(QStringLiteral("eins"), first);
    status.ShowText(QStringLiteral("zwei"), second);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("zwei"));

    // Over the first button, but outside the second one's rectangle: cleared.
    tk.cursor = inside(first);
    // inside(first) is (115, 105), left of the second button's edge at x = 300. Had the first
    // rectangle been kept, the text would have stayed.
    status.Check();
    EXPECT_TRUE(bar->currentMessage().isEmpty());

    status.ShowText(QStringLiteral("zwei"), second);
    tk.cursor = inside(second);
    status.Check();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("zwei"));
}

TEST_F(StatusbarTest, TheRectangleStaysWhereItWasWhenTheWindowMoves)
{
    const QPoint oldInside = inside(first);
    status.ShowText(QStringLiteral("Hinweis"), first);
    window.move(window.pos() + QPoint(300, 0));
    QCoreApplication::processEvents();
    // The rest of the test proves nothing if the platform left the window in place, so it stops
    // here in that case. A move by 300 pixels exceeds the button's width of 80, so the old and new
    // rectangles cannot overlap.
    ASSERT_NE(inside(first), oldInside);

    tk.cursor = oldInside;
    status.Check();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Hinweis"));
    tk.cursor = inside(first); // over the button at its new place, outside the old rectangle
    status.Check();
    EXPECT_TRUE(bar->currentMessage().isEmpty());
}

TEST_F(StatusbarTest, TextBoxAndLabelShowTheTextOtherKindsShowNothingButTheTimerRuns)
{
    auto line = std::make_unique<QLineEdit>();
    status.setDisplayControl(line.get());
    status.ShowText(QStringLiteral("im Textfeld"), first);
    EXPECT_EQ(line->text(), QStringLiteral("im Textfeld"));

    auto label = std::make_unique<QLabel>(QStringLiteral("alt"));
    status.setDisplayControl(label.get());
    status.ShowText(QStringLiteral("im Label"), first);
    EXPECT_EQ(label->text(), QStringLiteral("im Label"));

    // A QTextEdit is neither of the two kinds above nor a status bar, so its content must survive
    // both ShowText() and the clearing in Check(). The timer still follows its normal course,
    // started by the one and stopped by the other.
    auto other = std::make_unique<QTextEdit>(QStringLiteral("unberührt"));
    status.setDisplayControl(other.get());
    status.ShowText(QStringLiteral("nirgends"), first);
    EXPECT_EQ(other->toPlainText(), QStringLiteral("unberührt"));
    EXPECT_TRUE(timer.isActive());
    tk.cursor = QPoint(-100, -100);
    status.Check();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(other->toPlainText(), QStringLiteral("unberührt"));
}

} // namespace
} // namespace sdx::shell
