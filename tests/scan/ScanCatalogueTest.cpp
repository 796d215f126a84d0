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

// Another program holding the write lock (of the file, or of the server's table): the
// first file waits one lock timeout, then the walk stops with one box naming the
// catalogue, not one box per file.
TEST_F(ScanCatalogueTest, ALockedCatalogueStopsTheWalkWithOneBox)
{
    auto holder = catalogue.open();
    if (test::serverCatalogueRun()) {
        holder->execute(QStringLiteral("BEGIN"));
        holder->execute(QStringLiteral("LOCK TABLE \"tabData\" IN EXCLUSIVE MODE"));
    } else {
        holder->execute(QStringLiteral("BEGIN IMMEDIATE"));
        holder->execute(QStringLiteral("INSERT INTO \"tabStyle\" (\"STYLE\") VALUES ('held')"));
    }

    ScanRun run(observer, ScanRun::addingTo(*host.dattabData().recordset()));
    ASSERT_TRUE(run.prepare(tree.root()));
    EXPECT_TRUE(run.walk()); // abandoned
    holder->execute(QStringLiteral("ROLLBACK"));

    EXPECT_TRUE(run.stoppedByCatalogue());
    EXPECT_EQ(run.counts().found, 1);
    EXPECT_EQ(run.counts().failed, 1);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text,
        "The catalogue " + catalogue.path()
            + " is in use by another program, which keeps it locked; nothing was stored. Try again when that program "
              "has finished with it.( modSonduvex.(Allgemein)_OpenFileForMidiInfo)");
    EXPECT_TRUE(host.records().isEmpty());

    // Once the other program is done, the same scan adds everything.
    toolkit.clear();
    EXPECT_EQ(scan().added, 4);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// The open catalogue itself, found in the tree under a MIDI name (a hard link), is left
// to SQLite: it is reported and never opened as a file.
TEST_F(ScanCatalogueTest, TheOpenCatalogueFoundInTheTreeIsNotOpenedAsAFile)
{
    SDX_SKIP_ON_SERVER("a server catalogue is no file in the tree");
    const QString alias = tree.path("A/catalogue.mid");
    ASSERT_EQ(::link(QFile::encodeName(catalogue.path()).constData(), QFile::encodeName(alias).constData()), 0);

    const ScanCounts counts = scan();

    EXPECT_EQ(counts.added, 4);
    EXPECT_EQ(counts.failed, 1);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith("'" + alias + "' is the open catalogue file"))
        << toolkit.boxes()[0].text.toStdString();
}

} // namespace
} // namespace sdx::scan
