/*
 * Sends the application a quit event and checks that the program ends once, without a message box,
 * whether it is idle, busy with a scan window or already ended.
 */
#include "support/GuiMainWindowFixture.h"

#include "platform/Globals.h"
#include "platform/ui/ScreenTwips.h"
#include "scan/ui/frmWinSeek.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace sdx::test {
namespace {

using SessionEndTest = GuiMainWindowFixture;

// What the session manager delivers when the desktop session really ends.
void sessionEnds()
{
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and the checks can follow at once.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

TEST_F(SessionEndTest, EndsWithoutTheExitQuestionAndStoresThePosition)
{
    shell::frmtabData& w = openMainWindow();
    // Read while the window is still open, in twips like the stored setting.
    const QPointF twips = pointToTwips(w.pos(), screenOf(&w));
    sessionEnds();
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << "no \"Exit Sonduvex32?\"";
    EXPECT_EQ(endProgramCalls(), 1);
    EXPECT_TRUE(w.programEnded());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(settings.m_values.value(key::XPos).toDouble(), twips.x());
}

TEST_F(SessionEndTest, EndsWhileAScanWindowIsOpen)
{
    shell::frmtabData& w = openMainWindow();
    QTemporaryDir folder;
    gsSearchPath = folder.path();
    QPointer<scan::frmWinSeek> scan = new scan::frmWinSeek(w);
    scan->show();
    // The scan window minimizes the main window; waiting makes sure the busy state is reached.
    ASSERT_TRUE(waitUntil([&] { return w.isMinimized(); }));
    sessionEnds();
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << "no refusal while busy";
    EXPECT_EQ(endProgramCalls(), 1);
    EXPECT_FALSE(scan->isVisible());
    delete scan.data();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SessionEndTest, AQuitAfterTheProgramEndedItselfChangesNothing)
{
    shell::frmtabData& w = openMainWindow();
    toolkit.answerBox(answer::Yes);
    ASSERT_TRUE(w.requestClose(1));
    ASSERT_EQ(endProgramCalls(), 1);
    sessionEnds();
    EXPECT_EQ(endProgramCalls(), 1);
    // The one box is the exit question answered with Yes above.
    EXPECT_EQ(toolkit.boxes().size(), 1);
}

} // namespace
} // namespace sdx::test
