/*
 * Runs the splash through its life: shown, closed by its timer or early, replaced by a second one,
 * and then deleted. The current splash and the timer interval are static and shared by the tests,
 * so the fixture resets both after each one. Closing and deleting are separate steps: isShowing()
 * turns false first, while current() becomes null once the object is gone, so tests wait for each
 * on its own.
 */
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/frmSplash.h"

#include "platform/ui/ScreenTwips.h"
#include "support/GuiWait.h"
#include "support/ScriptedToolkit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace sdx;
using sdx::shell::frmSplash;

class SplashTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        frmSplash::closeSplashIfVisible();
        // Zero brings back the real interval of 3000 ms, which the first and the last test rely
        // on.
        frmSplash::setTimerIntervalForTests(0);
        // Deletion comes after closing, so the event loop gets up to 500 ms to finish it before
        // the next test.
        test::waitUntil([] { return frmSplash::current() == nullptr; }, 500);
    }
    test::ScriptedToolkit tk;
};

TEST_F(SplashTest, LoadsTopmostFramelessUnactivatedWithTheRealTimer)
{
    frmSplash* splash = frmSplash::showSplash(nullptr);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(frmSplash::isShowing());
    EXPECT_EQ(splash->objectName(), QStringLiteral("frmSplash"));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->testAttribute(Qt::WA_ShowWithoutActivating));
    // Otherwise closing the splash could count as closing the last window and quit the
    // application.
    EXPECT_FALSE(splash->testAttribute(Qt::WA_QuitOnClose));
    // The size is given in twips, 1440 to the inch: at 96 dpi one pixel is 15 twips, which makes
    // 490 by 339 pixels.
    EXPECT_EQ(splash->size(), sizeToPixels(QSizeF(7350, 5085), screenOf(splash)));

    auto* timer = splash->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_TRUE(timer->isActive());

    auto* version = splash->findChild<QLabel*>(QStringLiteral("lblVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Version 2.5"));
    EXPECT_EQ(version->font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(version->font().pointSizeF(), 20.25);
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("lblCompany"))->text(), QStringLiteral("Tolvengar"));

    // Centred on the screen by the shared placement, which leaves the arrow behind.
    QWidget reference;
    // Centring depends on the size, so the reference must match the splash before it is placed.
    reference.resize(splash->size());
    shell::p_CenterForm(&reference);
    EXPECT_EQ(splash->pos(), reference.pos());
    EXPECT_EQ(tk.mousePointer(), MousePointer::Default);
}

TEST_F(SplashTest, PictureFillsTheWholeWindow)
{
    frmSplash* splash = frmSplash::showSplash(nullptr);
    const QImage image = splash->grab().toImage();
    // The bare window background; a corner in this colour would mean that the picture does not
    // reach it.
    const QColor plain = splash->palette().color(QPalette::Window);
    for (const QPoint& corner : { QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
             QPoint(image.width() - 1, image.height() - 1) })
        EXPECT_NE(image.pixelColor(corner), plain) << corner.x() << "," << corner.y();
}

TEST_F(SplashTest, TickClosesTheSplashAndShowsTheMainWindow)
{
    frmSplash::setTimerIntervalForTests(30);
    QWidget mainWindow;
    frmSplash::showSplash(&mainWindow);
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_TRUE(test::waitUntil([] { return !frmSplash::isShowing(); }));
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(test::waitUntil([] { return frmSplash::current() == nullptr; }));
}

TEST_F(SplashTest, ClosedEarlyItNeverTicks)
{
    frmSplash::setTimerIntervalForTests(30);
    QWidget mainWindow;
    QPointer<frmSplash> splash = frmSplash::showSplash(&mainWindow);
    frmSplash::closeSplashIfVisible();
    EXPECT_FALSE(frmSplash::isShowing());
    // The condition is never true, so this simply runs the event loop for 150 ms, five times the
    // interval.
    test::waitUntil([] { return false; }, 150);
    EXPECT_FALSE(mainWindow.isVisible()) << "no tick after an early close";
    EXPECT_TRUE(splash.isNull()) << "the closed splash is gone";
    frmSplash::closeSplashIfVisible(); // nothing left to close: harmless
}

TEST_F(SplashTest, MainWindowClosedBeforeTheTickStaysClosed)
{
    frmSplash::setTimerIntervalForTests(60);
    QWidget mainWindow;
    frmSplash::showSplash(&mainWindow);
    mainWindow.show();
    // Shown and closed again before the 60 ms are up. Unlike a window that was never shown, this
    // one must not be opened by the tick.
    mainWindow.close();
    EXPECT_TRUE(test::waitUntil([] { return !frmSplash::isShowing(); }));
    EXPECT_FALSE(mainWindow.isVisible());
}

TEST_F(SplashTest, ShowingAgainReplacesTheSplashAndRestartsTheTimer)
{
    frmSplash::setTimerIntervalForTests(200);
    QPointer<frmSplash> first = frmSplash::showSplash(nullptr);
    // 120 of the first splash's 200 ms pass before it is replaced. After the second wait at least
    // 240 ms have gone by, so the first timer would have fired, while the second splash is due
    // only at about 320 ms.
    test::waitUntil([] { return false; }, 120);
    QPointer<frmSplash> second = frmSplash::showSplash(nullptr);
    EXPECT_EQ(frmSplash::current(), second.data());
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));
    test::waitUntil([] { return false; }, 120); // past the first splash's end
    EXPECT_TRUE(frmSplash::isShowing()) << "the second splash runs its own 200 ms";
    EXPECT_TRUE(test::waitUntil([] { return !frmSplash::isShowing(); }));
}

TEST_F(SplashTest, RealTimerClosesAfterThreeSeconds)
{
    QWidget mainWindow;
    QElapsedTimer clock;
    clock.start();
    frmSplash::showSplash(&mainWindow);
    EXPECT_TRUE(test::waitUntil([] { return !frmSplash::isShowing(); }, 4000));
    // Ten milliseconds of slack for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 2990);
    EXPECT_TRUE(mainWindow.isVisible());
}

} // namespace
