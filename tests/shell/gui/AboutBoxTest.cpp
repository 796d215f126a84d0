/*
 * Opens the modal about box through its menu command on a real main window and checks its look,
 * its texts and the ways it closes. The command does not return while the box is open, so each
 * test hands its checks to a helper that runs them from inside the box's own event loop. Results
 * needed afterwards travel out through captured variables. The splash window is state shared by
 * the tests, so it is put back after each one.
 */
#include "platform/MemoryStatus.h"
#include "platform/ui/ScreenTwips.h"
#include "shell/AboutTexts.h"
#include "shell/ui/WindowPlacement.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmSplash.h"
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using namespace sdx;
using sdx::shell::frmAbout;
using sdx::shell::frmSplash;

class AboutBox : public test::GuiMainWindowFixture
{
protected:
    void TearDown() override
    {
        // The splash is reached through static functions and could outlast a test, so it is closed
        // and its interval set back to 0 before the base fixture takes the main window down.
        frmSplash::closeSplashIfVisible();
        frmSplash::setTimerIntervalForTests(0);
        test::GuiMainWindowFixture::TearDown();
    }

    // Runs `whileOpen` on the box once command 505 has it on screen; true when the
    // command returned, that is when the box was closed.
    bool withAboutBox(const std::function<void(frmAbout&)>& whileOpen)
    {
        bool seen = false;
        // Queued before the click because the click blocks until the box closes; the timer then
        // fires in the nested event loop.
        QTimer::singleShot(0, [&] {
            frmAbout* box = nullptr;
            // The box may not be up when the timer fires, so this polls until a visible frmAbout
            // is the active modal widget. Any other modal widget makes the cast give null.
            test::waitUntil([&] {
                box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
                return box && box->isVisible();
            });
            if (!box)
                return;
            // Set before the checks run, so an ASSERT that leaves the callback early still counts
            // as a box that was seen.
            seen = true;
            whileOpen(*box);
            // Whatever the test did, no box may be left open.
            if (QApplication::activeModalWidget() == box)
                box->reject();
        });
        if (!clickMenuItem(505))
            return false;
        // A command that returns without having shown the box gives false here.
        return seen;
    }
};

TEST_F(AboutBox, ShowsVersionAndMemoryAndClosesWithTheDefaultButton)
{
    openMainWindow();
    bool closedByEnter = false;
    ASSERT_TRUE(withAboutBox([&](frmAbout& box) {
        EXPECT_EQ(box.objectName(), QStringLiteral("frmAbout"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About..."));
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(box.parentWidget(), &window());
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(box.size(), sizeToPixels(QSizeF(4395, 2835), screenOf(&box)));
        // Centred over the main window by the shared placement.
        QWidget reference;
        // A plain widget of the same size goes through the same placement function, so the
        // expected position follows the screen in use instead of fixed numbers.
        reference.resize(box.size());
        shell::p_CenterForm(&reference, &window());
        EXPECT_EQ(box.pos(), reference.pos());
        EXPECT_FALSE(box.picIcon()->pixmap().isNull());
        EXPECT_EQ(box.picIcon()->size(), sizeToPixels(QSizeF(735, 675), screenOf(&box)));

        EXPECT_EQ(box.lbltxt(0)->text(), QStringLiteral("Sonduvex32 Version  2.50.47"));
        EXPECT_TRUE(box.lbltxt(0)->font().bold());
        EXPECT_EQ(box.lbltxt(3)->text(), QStringLiteral("Physical memory"));
        EXPECT_TRUE(box.lbltxt(3)->font().underline());
        EXPECT_EQ(box.lbltxt(5)->text(), QStringLiteral("Total :"));
        EXPECT_EQ(box.lbltxt(7)->text(), QStringLiteral("Available :"));
        const MemoryStatus memory = readMemoryStatus();
        // The total does not change between two readings, so the whole text can be compared; the
        // available amount below can only be checked by its ending.
        EXPECT_EQ(box.lbltxt(6)->text(), shell::totalMemoryText(memory.totalBytes));
        // The load may move by a point between the two readings.
        EXPECT_TRUE(box.lbltxt(8)->text().endsWith(QStringLiteral(" KB")));
        EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lbltxt_6")), box.lbltxt(6));

        EXPECT_EQ(box.cmdOk()->text(), QStringLiteral("OK"));
        EXPECT_TRUE(box.cmdOk()->isDefault());
        box.activateWindow();
        // Focus is only reported for the active window, so the key press has to wait for
        // activation.
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &box; }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(box.isAncestorOf(focus)) << focus->objectName().toStdString();
        QTest::keyClick(focus, Qt::Key_Return);
        // Read before the helper's own reject() can run, so true means that the Return key closed
        // the box.
        closedByEnter = !box.isVisible();
    }));
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBox, NoTextIsCut)
{
    openMainWindow();
    ASSERT_TRUE(withAboutBox([&](frmAbout& box) { EXPECT_EQ(test::clippedTexts(&box), QStringList()); }));
}

TEST_F(AboutBox, DoubleClickOnTheIconClosesItAndShowsTheSplashAgain)
{
    openMainWindow();
    // Closed first, so that a splash seen later can only come from the double click.
    frmSplash::closeSplashIfVisible();
    // The short interval has to be set before the splash is shown again; it lets the last wait
    // finish quickly.
    frmSplash::setTimerIntervalForTests(50);
    ASSERT_FALSE(frmSplash::isShowing());
    ASSERT_TRUE(withAboutBox([](frmAbout& box) { QTest::mouseDClick(box.picIcon(), Qt::LeftButton); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(frmSplash::isShowing());
    // The splash goes again on its tick; the main window stays.
    EXPECT_TRUE(test::waitUntil([] { return !frmSplash::isShowing(); }));
    EXPECT_TRUE(window().isVisible());
}

} // namespace
