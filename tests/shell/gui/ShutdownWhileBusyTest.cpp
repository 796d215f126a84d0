#include "support/GuiMainWindowFixture.h"

#include "platform/Globals.h"
#include "scan/ScanTestTree.h"
#include "scan/ui/frmWinSeek.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace sdx::test {
namespace {

// The system ends the program (SIGTERM, the session ending) while a scan window is
// open: the real busy state, with the main window minimized by the scan window.
class ShutdownWhileBusy : public GuiMainWindowFixture
{
protected:
    void TearDown() override
    {
        delete scan.data();
        GuiMainWindowFixture::TearDown();
    }

    scan::frmWinSeek* openScanWindow(scan::ScanRun::AddFile addFile = {})
    {
        gsSearchPath = tree.root();
        gsDiskVolume = QStringLiteral("SHUTDOWN");
        scan = new scan::frmWinSeek(window(), std::move(addFile));
        scan->show();
        return scan;
    }

    ScanTestTree tree;
    QPointer<scan::frmWinSeek> scan;
};

TEST_F(ShutdownWhileBusy, EndsTheProcessAndTheScanWindowWithoutAQuestion)
{
    settings.setValue(key::XPos, QStringLiteral("300"));
    for (int reason : { 3, 2 }) {
        SCOPED_TRACE(reason);
        toolkit.clear();
        shell::frmtabData& w = openMainWindow();
        openScanWindow();
        ASSERT_TRUE(gbBusy);
        ASSERT_TRUE(waitUntil([&] { return w.isMinimized(); }));
        const int endsBefore = endProgramCalls();

        EXPECT_TRUE(w.requestClose(reason));
        EXPECT_TRUE(toolkit.boxes().isEmpty()) << "no question, no refusal";
        EXPECT_EQ(endProgramCalls() - endsBefore, 1) << "the process ends";
        EXPECT_TRUE(w.programEnded());
        EXPECT_FALSE(scan->isVisible()) << "the scan window went too";
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(settings.m_values.value(key::XPos), QStringLiteral("300")) << "minimized: no position";

        // The scan window's own unload afterwards brings nothing back.
        delete scan.data();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(gbBusy);
    }
}

TEST_F(ShutdownWhileBusy, ATerminationDuringTheWalkStopsIt)
{
    tree.exampleTree();
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("many/%1.mid").arg(i, 2, 10, QLatin1Char('0')));
    shell::frmtabData& w = openMainWindow();
    int added = 0;
    openScanWindow([&](const QString&) {
        // A termination request handed over while the walk yields.
        if (++added == 1)
            w.requestClose(3);
        return maintenance::AddOutcome::Added;
    });
    QPushButton* search = scan->findChild<QPushButton*>(QStringLiteral("cmdSearch"));
    ASSERT_NE(search, nullptr);
    search->click(); // returns when the walk has ended
    EXPECT_FALSE(gbRunning);
    EXPECT_LT(added, 20) << "the run stopped instead of walking the whole tree";
    EXPECT_EQ(endProgramCalls(), 1);
    EXPECT_FALSE(scan->isVisible());
    EXPECT_FALSE(w.isVisible());
}

} // namespace
} // namespace sdx::test
