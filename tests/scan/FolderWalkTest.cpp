/*
 * Walks temporary folder trees and compares the observer's recorded events, the found list and the
 * counts with exact expected values. In the parameterised suites scan() makes a ScanRun on the
 * fixture's tree, prepares it and walks it, while callbacks on the observer cancel the run or
 * change the tree at a chosen event. The globals gbRunning and gsPattern are shared between the
 * tests and the code they run, so fixtures and tests that use them reset them. The mounted suite
 * adds real mounts and a log folder and skips itself where mounting fails; the remaining tests
 * drive FolderWalk, FolderListing and ScanRun directly.
 */
#include "QtPrinters.h"
#include "RecordingObserver.h"
#include "ScanTestTree.h"
#include "TestMounts.h"

#include "maintenance/ActivityLog.h"
#include "platform/Globals.h"
#include "platform/ProgramFolder.h"
#include "scan/FolderListing.h"
#include "scan/FolderWalk.h"
#include "scan/FoundFiles.h"
#include "scan/ScanRun.h"
#include "support/FileClock.h"
#include "support/ScriptedToolkit.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sdx::scan {
namespace {

using test::RecordingObserver;
using test::ScanTestTree;
using test::ScriptedToolkit;

// Every walk runs with the folders listed on entry and listed ahead on a thread of
// their own: the walk must go and show the same.
class FolderWalkTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { resetGlobals(); }
    void TearDown() override { resetGlobals(); }

    // Prepares and walks the tree; gives the abandon flag.
    bool scan(int capacity = FoundFiles::kCapacity)
    {
        // Replaces the run of an earlier call and keeps it alive afterwards, so that a test can
        // still read found() and counts() or call reset().
        run = std::make_unique<ScanRun>(observer, observer.addFile(), capacity);
        run->setListAhead(GetParam());
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; the walk is therefore still tried after a failed prepare.
        EXPECT_TRUE(run->prepare(tree.root()));
        // True means the walk was broken off, by a cancel noticed on entering a folder or by a
        // full list. A cancel during a folder's files still gives false.
        return run->walk();
    }

    // The order of these members matters: the observer is built from the tree's root, and the run,
    // declared last, is destroyed before the observer and the tree it works on.
    ScanTestTree tree;
    RecordingObserver observer { tree.root() };
    ScriptedToolkit toolkit;
    std::unique_ptr<ScanRun> run;
};

TEST_P(FolderWalkTest, ExampleTreeIsWalkedDepthFirstSubfoldersLastToFirstFilesAfterwards)
{
    tree.exampleTree();

    EXPECT_FALSE(scan());

    // "list ." comes three times: on entering the root, after returning from B and after returning
    // from A, just before the root's own files. The last number of a "found" event counts on
    // through the whole walk, 1 to 4, while the one before it is 1 each time, as each folder here
    // holds a single matching file.
    const QStringList expected {
        "yield",
        "Files",
        "list .", //
        "enter B",
        "yield",
        "Files",
        "list B",
        "start 1",
        "found B/b.mid 1 1",
        "yield",
        "add B/b.mid",
        "list .",
        "enter A",
        "yield",
        "Files",
        "list A", //
        "enter A/A1",
        "yield",
        "Files",
        "list A/A1",
        "start 1",
        "found A/A1/x.mid 1 2",
        "yield",
        "add A/A1/x.mid",
        "list A",
        "start 1",
        "found A/a.mid 1 3",
        "yield",
        "add A/a.mid",
        "list .", //
        "start 1",
        "found r.mid 1 4",
        "yield",
        "add r.mid",
    };
    EXPECT_EQ(observer.events, expected);
    // The found list keeps walk order, not alphabetical order: A/A1/x.mid stands before A/a.mid
    // because a folder's own files come after its subfolders.
    EXPECT_EQ(run->found().paths(),
        QStringList({ tree.path("B/b.mid"), tree.path("A/A1/x.mid"), tree.path("A/a.mid"), tree.path("r.mid") }));
    EXPECT_EQ(run->counts().found, 4);
    EXPECT_EQ(run->counts().added, 4);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(gsPattern, QStringLiteral("*.mid;*.rmi"));
}

TEST_P(FolderWalkTest, NamesSortInByteOrderHiddenEntriesAndFolderLinksAreLeftOut)
{
    // Only three of these names match. The endings are compared without regard to case, so B.MID
    // and a.Rmi count, while song.midi, the bare "mid" and mid.mid.txt do not.
    for (const char* name :
        { "b.mid", "B.MID", "a.Rmi", "_x.mid", "song.midi", "notes.txt", ".hidden.mid", "mid", "mid.mid.txt" })
        tree.file(QString::fromLatin1(name));
    tree.file(QStringLiteral("alpha/1.mid"));
    tree.file(QStringLiteral("Zed/2.mid"));
    tree.file(QStringLiteral(".git/3.mid"));
    // A link to a file is kept under its own name if its target exists, so link.mid is expected
    // and dangling.mid is not. The two folder links that follow would lead out of the tree or
    // round in a circle if they were entered.
    tree.link(QStringLiteral("link.mid"), QStringLiteral("b.mid"));
    tree.link(QStringLiteral("dangling.mid"), QStringLiteral("nowhere.mid"));
    tree.link(QStringLiteral("up"), QStringLiteral(".."));
    tree.link(QStringLiteral("alpha/loop"), tree.root());
    // A named pipe has a matching name but is no regular file, and opening one for reading can
    // block until something writes to it. Runs the mkfifo program, which must therefore be found
    // on the path.
    ASSERT_TRUE(QProcess::execute(QStringLiteral("mkfifo"), { tree.path("pipe.mid") }) == 0);

    EXPECT_FALSE(scan());

    // In byte order capitals come before the underscore and the underscore before small letters:
    // B.MID, _x.mid, a.Rmi. The same order puts Zed before alpha, and since subfolders are taken
    // last to first, alpha is walked first.
    EXPECT_EQ(
        observer.added(), QStringList({ "alpha/1.mid", "Zed/2.mid", "B.MID", "_x.mid", "a.Rmi", "b.mid", "link.mid" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_P(FolderWalkTest, CancelDuringAFoldersFilesFinishesItAndTheFoldersAboveButEntersNoOtherSubfolder)
{
    for (const char* name : { "r.mid", "A/a.mid", "B/b.mid", "B/B2/p.mid", "B/B2/q.mid", "B/B2/s.mid", "B/B1/x.mid" })
        tree.file(QString::fromLatin1(name));
    QString previous;
    // A "yield" event carries no file name, so the event before it is remembered to tell which
    // file is being shown. The cancel falls between the "found" and the "add" of q.mid.
    observer.onEvent = [&](const QString& event) {
        if (event == QLatin1String("yield") && previous.startsWith(QLatin1String("found B/B2/q.mid")))
            gbRunning = false; // Cancel pressed while q.mid is shown
        previous = event;
    };

    EXPECT_FALSE(scan());

    // q.mid itself and s.mid after it are still added, then the own files of B and of the root on
    // the way back up. B/B1 and A, which were still to come, are left out.
    EXPECT_EQ(observer.added(), QStringList({ "B/B2/p.mid", "B/B2/q.mid", "B/B2/s.mid", "B/b.mid", "r.mid" }));
    EXPECT_FALSE(observer.events.contains(QStringLiteral("enter B/B1")));
    EXPECT_FALSE(observer.events.contains(QStringLiteral("enter A")));
    EXPECT_FALSE(gbRunning);
}

TEST_P(FolderWalkTest, CancelNoticedOnEnteringAFolderEndsTheWholeWalk)
{
    for (const char* name : { "r.mid", "A/a.mid", "B/b.mid", "B/B2/p.mid", "B/B2/q.mid", "B/B1/x.mid" })
        tree.file(QString::fromLatin1(name));
    QString previous;
    // Here the cancel falls in the yield right after "enter B/B1", before that folder is listed.
    observer.onEvent = [&](const QString& event) {
        if (event == QLatin1String("yield") && previous == QLatin1String("enter B/B1"))
            gbRunning = false;
        previous = event;
    };

    EXPECT_TRUE(scan());

    // Unlike a cancel during the files, this one also drops the files of the enclosing folders:
    // B/b.mid and r.mid are missing.
    EXPECT_EQ(observer.added(), QStringList({ "B/B2/p.mid", "B/B2/q.mid" }));
    // Nothing happens after the folder noticed it but its "Files" label.
    EXPECT_EQ(observer.events.mid(observer.events.size() - 3), QStringList({ "enter B/B1", "yield", "Files" }));
}

TEST_P(FolderWalkTest, TheWalkSetsRunningOnEnteringSoAnEarlierCancelDoesNotStopIt)
{
    tree.exampleTree();
    gbRunning = false;

    EXPECT_FALSE(scan());

    EXPECT_EQ(observer.added().size(), 4);
    // A walk that runs to its end leaves the flag set; clearing it is not part of finishing.
    EXPECT_TRUE(gbRunning);
}

TEST_P(FolderWalkTest, AnEmptyFolderEndsAtOnceWithNothingCounted)
{
    EXPECT_FALSE(scan());

    // The root gets no "enter" event, and without matching files there is no "start" either.
    EXPECT_EQ(observer.events, QStringList({ "yield", "Files", "list ." }));
    EXPECT_EQ(run->counts().found, 0);
}

TEST_P(FolderWalkTest, AFullFoundListShowsListfieldFullAndEndsTheWalk)
{
    tree.exampleTree();

    // With room for two, B/b.mid and A/A1/x.mid fill the list, and A/a.mid is the file that finds
    // it full. The true result unwinds every enclosing folder, so r.mid is not reached.
    EXPECT_TRUE(scan(2));

    EXPECT_EQ(observer.added(), QStringList({ "B/b.mid", "A/A1/x.mid" }));
    EXPECT_EQ(run->found().size(), 2);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Out of memoryListfield full( frmWinSeek.(Allgemein)_DirDiver)"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::OkOnly);
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
}

TEST_P(FolderWalkTest, AFolderThatCannotBeListedIsReportedAndTheEnclosingFolderGoesOn)
{
    tree.exampleTree();
    // The root was listed before B was entered, so its listing still names A when A is removed
    // here. With listing ahead A may even have been read already, yet the error must be reported
    // all the same.
    observer.answer = [&](const QString& path) {
        if (path.endsWith(QLatin1String("B/b.mid")))
            QDir(tree.path("A")).removeRecursively(); // A vanishes before it is entered
        return maintenance::AddOutcome::Added;
    };

    EXPECT_FALSE(scan());

    EXPECT_EQ(observer.added(), QStringList({ "B/b.mid", "r.mid" }));
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "No such file or directory( frmWinSeek.(Allgemein)_DirDiver)" }));
}

TEST_P(FolderWalkTest, OutcomesAreCountedAndDuplicatesShowNothing)
{
    tree.exampleTree();
    // Of the four files A/a.mid is a duplicate, A/A1/x.mid fails, and B/b.mid and r.mid are added,
    // so found is the sum 2 + 1 + 1.
    observer.answer = [](const QString& path) {
        if (path.endsWith(QLatin1String("a.mid")))
            return maintenance::AddOutcome::Duplicate;
        if (path.endsWith(QLatin1String("x.mid")))
            return maintenance::AddOutcome::Failed;
        return maintenance::AddOutcome::Added;
    };

    scan();

    EXPECT_EQ(run->counts().found, 4);
    EXPECT_EQ(run->counts().added, 2);
    EXPECT_EQ(run->counts().duplicates, 1);
    EXPECT_EQ(run->counts().failed, 1);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_P(FolderWalkTest, ResetEmptiesTheFoundListAndTheCounts)
{
    tree.exampleTree();
    scan();

    // Besides the list and the counts this clears gbRunning. The run stays prepared, so it can
    // walk again without another prepare, and the second walk finds 4 files, not 8.
    run->reset();

    EXPECT_EQ(run->found().size(), 0);
    EXPECT_EQ(run->counts().found, 0);
    EXPECT_FALSE(gbRunning);
    EXPECT_FALSE(run->walk());
    EXPECT_EQ(run->found().size(), 4);
}

TEST_P(FolderWalkTest, AFolderChangedAfterItsParentWasListedIsWalkedAsItIsWhenEntered)
{
    tree.exampleTree();
    observer.answer = [&](const QString& path) {
        if (path.endsWith(QLatin1String("B/b.mid"))) { // A was listed ahead by now, if at all
            tree.file(QStringLiteral("A/new.mid"));
            QDir(tree.path("A/A1")).removeRecursively();
            tree.file(QStringLiteral("A/A2/y.mid"));
        }
        return maintenance::AddOutcome::Added;
    };

    EXPECT_FALSE(scan());

    // Both additions are seen and the removed A/A1 raises no message box, which shows that A's
    // subfolders come from its state on entry and not from an earlier listing.
    EXPECT_EQ(observer.added(), QStringList({ "B/b.mid", "A/A2/y.mid", "A/a.mid", "A/new.mid", "r.mid" }));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// Gives the parameter a readable suffix in the test names, such as ListedAhead. GoogleTest
// requires these suffixes to be unique and made of letters, digits and underscores.
std::string listingName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "ListedAhead" : "ListedOnEntry";
}

INSTANTIATE_TEST_SUITE_P(Listing, FolderWalkTest, ::testing::Bool(), listingName);

// While a folder's files are catalogued, the walk foresees the folders whose files
// come next from the folders listed ahead: files after everything below their folder,
// folders without files passed over, the folders above it included.
TEST(FoldersNextTest, TheFoldersForeseenAreThoseWhoseFilesTheWalkCataloguesNextInItsOrder)
{
    resetGlobals();
    ScanTestTree tree;
    for (const char* file : { "a.mid", "A/a.mid", "A/B/b.mid", "A/B/C/c.mid", "A/D/d.mid", "A/E/words.txt",
             "F/G/H/h.mid", "F/f.mid", "I/i.mid", "I/J/K/k.mid" })
        tree.file(QString::fromUtf8(file));
    // The subfolders of A are B, D and E. Taken backwards, E is passed over as it holds only
    // words.txt, then comes D, then B with C before it. J and G have no files of their own and so
    // don't appear, though the folders below them do.
    const QStringList order { "I/J/K", "I", "F/G/H", "F", "A/D", "A/B/C", "A/B", "A", "." };
    test::waitForTheFileClockToPassNow(); // every folder of the tree settled

    const auto relative = [&](const QString& folder) {
        return folder == tree.root() ? QStringLiteral(".") : folder.mid(tree.root().size() + 1);
    };
    FoundFiles found;
    RecordingObserver observer(tree.root());
    FolderWalk walk(tree.root(), FilePattern(QStringLiteral("*.mid")), found, observer, [](const QString&) {});
    // The zero span, together with the wait above, lets listings of a tree made a moment ago count
    // as settled.
    walk.setListAhead(true, std::chrono::milliseconds(0));
    QStringList catalogued;
    walk.setFilesAhead([&](const FolderListing& listing) {
        catalogued << relative(listing.folder());
        // What is left after the folder just reported: eight folders at the first call. At the
        // last call it is empty, so the loop below doesn't run and foreseen stays empty.
        const QStringList rest = order.mid(catalogued.size());
        QStringList foreseen;
        // The lister soon has every folder (fewer than it keeps ready).
        for (int tries = 0; tries < 500 && foreseen.size() < rest.size(); ++tries) {
            if (tries > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            foreseen.clear();
            for (const FolderListing& next : walk.foldersNext())
                foreseen << relative(next.folder());
        }
        EXPECT_EQ(foreseen, rest) << catalogued.last().toStdString();
    });
    EXPECT_FALSE(walk.DirDiver(tree.root(), 0, QString()));
    EXPECT_EQ(catalogued, order);

    // Without listing ahead nothing is foreseen.
    FolderWalk onEntry(tree.root(), FilePattern(QStringLiteral("*.mid")), found, observer, [](const QString&) {});
    // Counts the calls, because the expectation inside the callback would prove nothing if the
    // callback never ran.
    int told = 0;
    onEntry.setFilesAhead([&](const FolderListing&) {
        EXPECT_TRUE(onEntry.foldersNext().empty());
        ++told;
    });
    EXPECT_FALSE(onEntry.DirDiver(tree.root(), 0, QString()));
    EXPECT_EQ(told, order.size());
    resetGlobals();
}

TEST(FolderPrefixTest, TheRootAlreadyEndsInTheSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/", "/" },
        { "/media/usb", "/media/usb/" },
        { "/home/u/MIDI/", "/home/u/MIDI/" },
    };
    for (const auto& [folder, prefix] : cases)
        EXPECT_EQ(FolderListing::prefixOf(QString::fromLatin1(folder)), QString::fromLatin1(prefix)) << folder;
}

TEST(FolderPrefixTest, SubfoldersOfTheRootHaveNoDoubledSeparator)
{
    // Reads the real root of the machine, so the test relies only on there being at least one
    // subfolder, not on particular names.
    const FolderListing listing = FolderListing::read(QStringLiteral("/"), FilePattern(kScanPattern));

    ASSERT_FALSE(listing.subfolders().empty());
    for (const FolderListing::Subfolder& subfolder : listing.subfolders()) {
        EXPECT_TRUE(subfolder.path.startsWith(QLatin1Char('/'))) << subfolder.path.toStdString();
        EXPECT_FALSE(subfolder.path.startsWith(QLatin1String("//"))) << subfolder.path.toStdString();
    }
}

TEST(ScanPrepareTest, ASearchFolderThatCannotBeListedIsReportedAndNothingIsWalked)
{
    resetGlobals();
    ScriptedToolkit toolkit;
    ScanTestTree tree;
    tree.file(QStringLiteral("plain.mid"));
    RecordingObserver observer(tree.root());
    ScanRun run(observer, observer.addFile());

    // One run takes both failures in turn: a folder that doesn't exist and a path that is a file.
    // Each shows its own system error, and the pattern is in place afterwards although neither
    // call succeeded.
    EXPECT_FALSE(run.prepare(tree.path("missing")));
    EXPECT_FALSE(run.prepare(tree.path("plain.mid")));

    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "No such file or directory( frmWinSeek.cmdSearch_Click)",
            "Not a directory( frmWinSeek.cmdSearch_Click)" }));
    EXPECT_TRUE(observer.events.isEmpty());
    EXPECT_EQ(gsPattern, QStringLiteral("*.mid;*.rmi"));
    resetGlobals();
}

// Mounting needs root; other file systems and bind mounts are where a walk could
// leave its volume or come back to where it started.
class MountedWalkTest : public FolderWalkTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last; in between the program folder
        // points at a temporary folder, so the log read by log() is the one this test wrote.
        FolderWalkTest::SetUp();
        setProgramFolder(logFolder.path());
    }
    void TearDown() override
    {
        setProgramFolder(QString());
        FolderWalkTest::TearDown();
    }
    bool mount(const QStringList& args, const QString& target) { return mounts.mount(args, target); }
    QString log() const
    {
        // A log that can't be opened gives an empty text, so a missing log shows up as a wrong
        // count in the test.
        QFile file(maintenance::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir logFolder;
    test::TestMounts mounts; // after the tree: unmounted before the tree is removed
};

TEST_P(MountedWalkTest, TheWalkStaysOnItsFileSystemAndNeverReentersAFolder)
{
    tree.exampleTree();
    if (!mount({ "-t", "tmpfs", "tmpfs" }, tree.path("M")))
        GTEST_SKIP() << "needs root and a working mount (tmpfs) to test mounted folders";
    // Written after mounting, so the file lies on the mounted file system and not hidden beneath
    // the mount point.
    tree.file(QStringLiteral("M/m.mid"));
    if (!mount({ "--bind", tree.root() }, tree.path("A/loop")))
        GTEST_SKIP() << "needs a working bind mount to test a folder inside itself";

    EXPECT_FALSE(scan());

    // M is left out because it is another device. A/loop has the same device as the root, so only
    // recognising the root as a folder already on the way down keeps the walk from going round.
    EXPECT_EQ(observer.added(), QStringList({ "B/b.mid", "A/A1/x.mid", "A/a.mid", "r.mid" }));
}

TEST_P(MountedWalkTest, FoldersOnAnotherVolumeAreCountedToldAndLogged)
{
    tree.exampleTree();
    if (!mount({ "-t", "tmpfs", "tmpfs" }, tree.path("M")) || !mount({ "-t", "tmpfs", "tmpfs" }, tree.path("A/N")))
        GTEST_SKIP() << "needs root and a working mount (tmpfs) to test mounted folders";
    tree.file(QStringLiteral("M/m.mid"));
    if (!mount({ "--bind", tree.root() }, tree.path("B/loop")))
        GTEST_SKIP() << "needs a working bind mount to test a folder inside itself";

    EXPECT_FALSE(scan());

    EXPECT_EQ(run->counts().otherVolumeFolders, 2); // the bind mount is the same volume
    EXPECT_TRUE(observer.events.contains(QStringLiteral("leave out M"))) << observer.events.join(", ").toStdString();
    EXPECT_TRUE(observer.events.contains(QStringLiteral("leave out A/N")));
    const QString text = log();
    EXPECT_EQ(text.count(QStringLiteral("SCAN - OTHER VOLUME LEFT OUT: ")), 2) << text.toStdString();
    // Including the closing quote and the line end pins the whole path, so a longer path that
    // merely begins the same way wouldn't match.
    EXPECT_TRUE(text.contains(", " + tree.path("M") + "\"\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(", " + tree.path("A/N") + "\"\r\n")) << text.toStdString();
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

// A derived fixture is a suite of its own: without this line its tests would get no parameter,
// whatever is instantiated for the base.
INSTANTIATE_TEST_SUITE_P(Listing, MountedWalkTest, ::testing::Bool(), listingName);

} // namespace
} // namespace sdx::scan
