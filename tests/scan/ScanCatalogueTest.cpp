#include "FakeMainHost.h"
#include "QtPrinters.h"
#include "RecordingObserver.h"
#include "ScanTestTree.h"

#include "maintenance/ActivityLog.h"
#include "platform/Globals.h"
#include "scan/ScanRun.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::RecordingObserver;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

// The walk with the real OpenFileForMidiInfo into a real catalogue.
class ScanCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        tree.exampleTree();
        gsDiskVolume = QStringLiteral("SCAN1");
    }
    void TearDown() override { resetGlobals(); }

    ScanCounts scan()
    {
        ScanRun run(observer, ScanRun::addingTo(*host.dattabData().recordset()));
        EXPECT_TRUE(run.prepare(tree.root()));
        EXPECT_FALSE(run.walk());
        return run.counts();
    }

    TempCatalogue catalogue;
    ScanTestTree tree;
    ScriptedToolkit toolkit;
    RecordingObserver observer { tree.root() };
    FakeMainHost host { catalogue.path() };
};

TEST_F(ScanCatalogueTest, EveryFileBecomesOneRecordWithTheScansLabelInWalkOrder)
{
    const int logBefore = maintenance::logEntriesWritten();

    const ScanCounts counts = scan();

    EXPECT_EQ(counts.added, 4);
    EXPECT_EQ(host.records(),
        QStringList({ tree.path("B/b.mid") + "|SCAN1", tree.path("A/A1/x.mid") + "|SCAN1",
            tree.path("A/a.mid") + "|SCAN1", tree.path("r.mid") + "|SCAN1" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(maintenance::logEntriesWritten(), logBefore);
}

TEST_F(ScanCatalogueTest, ASecondScanAddsNothingAndShowsNothing)
{
    scan();
    const QStringList before = host.records();
    tree.file(QStringLiteral("A/new.mid"));

    const ScanCounts counts = scan();

    EXPECT_EQ(counts.found, 5);
    EXPECT_EQ(counts.added, 1); // only the file that is new
    EXPECT_EQ(counts.duplicates, 4);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(host.records(), before + QStringList({ tree.path("A/new.mid") + "|SCAN1" }));
}

TEST_F(ScanCatalogueTest, AFileAlreadyCataloguedIsNotReadAgainSoItIsNotLoggedAgain)
{
    tree.file(QStringLiteral("A/text.mid"), "just some text, no MIDI at all");
    const int logBefore = maintenance::logEntriesWritten();
    EXPECT_EQ(scan().added, 5);
    EXPECT_EQ(maintenance::logEntriesWritten(), logBefore + 1); // "OPEN - MAYBE NO MIDIFILE: "
    const int boxesBefore = static_cast<int>(toolkit.boxes().size());

    const ScanCounts again = scan();

    EXPECT_EQ(again.duplicates, 5);
    EXPECT_EQ(maintenance::logEntriesWritten(), logBefore + 1);
    EXPECT_EQ(toolkit.boxes().size(), boxesBefore);
}

TEST_F(ScanCatalogueTest, TheSameTreeUnderAnotherLabelIsAnotherDisk)
{
    scan();
    gsDiskVolume = QStringLiteral("SCAN2");

    EXPECT_EQ(scan().added, 4);
    EXPECT_EQ(host.records().size(), 8);
}

} // namespace
} // namespace sdx::scan
