/*
 * Checks that a listing made in advance is handed out only while it still matches the folder.
 * FoldersAhead lists a tree beforehand, CheckingWalk then takes each folder from it and at once
 * reads the same folder afresh, and both must agree in content or in error. The reused() count
 * shows how many advance listings were really given out, which the comparison alone couldn't tell.
 * Tests wait until the listings are ready before walking or changing anything, so that these
 * counts don't depend on thread timing.
 */
#include "QtPrinters.h"
#include "ScanTestTree.h"
#include "support/FileClock.h"

#include "platform/AppError.h"
#include "platform/NativePath.h"
#include "scan/FoldersAhead.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sdx::scan {
namespace {

using namespace std::chrono_literals;
using test::ScanTestTree;
using test::waitForTheFileClockToPassNow;

const FilePattern kPattern(QStringLiteral("*.mid;*.rmi"));

void expectSameListing(const FolderListing& taken, const FolderListing& now)
{
    EXPECT_EQ(taken.folder(), now.folder());
    // Fatal because the loop indexes both lists by the size of one. It leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(taken.subfolders().size(), now.subfolders().size()) << taken.folder().toStdString();
    for (std::size_t i = 0; i < now.subfolders().size(); ++i) {
        EXPECT_EQ(taken.subfolders()[i].path, now.subfolders()[i].path);
        EXPECT_TRUE(taken.subfolders()[i].id == now.subfolders()[i].id) << now.subfolders()[i].path.toStdString();
    }
    EXPECT_EQ(taken.fileNames(), now.fileNames());
    EXPECT_EQ(taken.filePaths(), now.filePaths());
    for (const QString& name : now.fileNames()) {
        const QByteArray native = platform::encodePath(name);
        // The lyrics are compared by asking both listings about each file, with the name turned
        // into its native bytes first.
        EXPECT_EQ(taken.lyricsFiles()->hasLyricsFor(native.toStdString()),
            now.lyricsFiles()->hasLyricsFor(native.toStdString()))
            << name.toStdString();
    }
}

// The walk's way through the tree, taking each folder's listing from the folders
// listed ahead and holding it against what listing the folder at that moment gives.
class CheckingWalk
{
public:
    // The root's id is read once, here. Its device sets the limit of the walk, and the reference
    // to the folders ahead means they must outlive this object.
    CheckingWalk(FoldersAhead& ahead, const QString& root)
        : m_ahead(ahead)
        , m_root(root)
        , m_search(FolderListing::idOf(root))
    {
    }

    // Runs before the walk enters a folder (relative path, "." for the root).
    std::function<void(const QString& folder)> beforeEntering;
    QStringList entered;

    void walk() { enter(m_root, m_search); }

private:
    void enter(const QString& folder, const FolderId& id)
    {
        const QString relative = folder == m_root ? QStringLiteral(".") : folder.mid(m_root.size() + 1);
        // The callback runs before the folder is taken, so a change made in it falls between the
        // advance listing and its use. The folder is then noted as entered even if listing it
        // fails.
        if (beforeEntering)
            beforeEntering(relative);
        entered << relative;
        // Each listing gets its own try block, so an error from the first doesn't prevent the
        // second, and the two errors can be compared.
        std::optional<FolderListing> taken;
        std::optional<AppError> takenError;
        try {
            taken = m_ahead.take(folder);
        } catch (const AppError& error) {
            takenError = error;
        }
        std::optional<FolderListing> now;
        std::optional<AppError> nowError;
        try {
            now = FolderListing::read(folder, kPattern);
        } catch (const AppError& error) {
            nowError = error;
        }
        // Past this check a missing listing means that both calls failed, so both errors are set
        // and can be read.
        ASSERT_EQ(taken.has_value(), now.has_value()) << relative.toStdString();
        if (!taken) {
            EXPECT_EQ(takenError->number(), nowError->number());
            EXPECT_EQ(takenError->description(), nowError->description());
            return;
        }
        expectSameListing(*taken, *now);
        // Holds the ids from the root down to the current folder. The early returns lie before
        // this push, so it is always matched by the pop at the end.
        m_wayDown.push_back(id);
        const auto& subfolders = taken->subfolders();
        // Backwards, as the real walk goes. A subfolder on another device, or one whose id is
        // already on the way down, is not entered.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            if (it->id.device == m_search.device
                && std::find(m_wayDown.begin(), m_wayDown.end(), it->id) == m_wayDown.end())
                enter(it->path, it->id);
        }
        m_wayDown.pop_back();
    }

    FoldersAhead& m_ahead;
    QString m_root;
    FolderId m_search;
    std::vector<FolderId> m_wayDown;
};

class FoldersAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.exampleTree(); // r.mid A/a.mid A/A1/x.mid B/b.mid
        tree.file(QStringLiteral("C/c.mid"));
        tree.file(QStringLiteral("B/b.TXT"), "la la\n");
    }
    void TearDown() override { ::chmod(platform::encodePath(tree.path("B")).constData(), 0755); }

    // The root, A, A/A1, B and C: the folders of the tree built in SetUp, as listed in the walk
    // order below.
    static constexpr int kFolders = 5;
    const QStringList kWalkOrder { ".", "C", "B", "A", "A/A1" };
    ScanTestTree tree;
};

// What may happen to a folder between its listing ahead and the walk's entry.
struct Change
{
    const char* name;
    const char* beforeEntering; // the folder the walk is about to enter
    // Gets the tree as an argument because each change is tried on a fresh tree of its own.
    std::function<void(const ScanTestTree& tree)> apply;
    int reused; // listings made ahead still given as they were
    // The folders expected to be entered, including one whose listing then fails, such as a B that
    // was removed.
    QStringList walkOrder;
};

TEST_F(FoldersAheadTest, EveryFolderIsAsListingItOnEntryGivesWhateverChangedAfterItWasListedAhead)
{
    // Root can still read a folder with mode 0, but the mode change alone makes its listing
    // outdated: four are reused. Any other user gets an error, and only two are.
    const bool root = ::geteuid() == 0; // reads a folder whatever its permissions
    // A changed file costs just that folder's listing, 4 of 5. When B can't be listed, only the
    // root and C count, as A and A/A1 after it are no longer given from the advance listings. When
    // A's subfolders change, the root, C and B count; even the untouched A/A1 is then read afresh.
    // With A/A1/deep added, A itself is still reused.
    const std::vector<Change> changes {
        { "nothing", ".", [](const ScanTestTree&) {}, kFolders, kWalkOrder },
        { "a file and its lyrics added", "B",
            [](const ScanTestTree& t) {
                t.file(QStringLiteral("B/new.mid"));
                t.file(QStringLiteral("B/new.txt"), "la\n");
            },
            kFolders - 1, kWalkOrder },
        { "a lyrics file added", "C", [](const ScanTestTree& t) { t.file(QStringLiteral("C/c.txt"), "la\n"); },
            kFolders - 1, kWalkOrder },
        { "the folder removed", "B", [](const ScanTestTree& t) { QDir(t.path("B")).removeRecursively(); }, 2,
            kWalkOrder },
        { "the folder unreadable", "B",
            [](const ScanTestTree& t) { ASSERT_EQ(::chmod(platform::encodePath(t.path("B")).constData(), 0), 0); },
            root ? kFolders - 1 : 2, kWalkOrder },
        { "the folder replaced by another of its name", "B",
            [](const ScanTestTree& t) {
                // The root has already been taken by now, so "old B" doesn't appear in the walk,
                // while the path B leads to a different folder.
                ASSERT_TRUE(QDir().rename(t.path("B"), t.path("old B")));
                t.file(QStringLiteral("B/other.mid"));
            },
            kFolders - 1, kWalkOrder },
        { "its subfolder removed", "A", [](const ScanTestTree& t) { QDir(t.path("A/A1")).removeRecursively(); }, 3,
            { ".", "C", "B", "A" } },
        { "a subfolder added", "A", [](const ScanTestTree& t) { t.file(QStringLiteral("A/A2/y.mid")); }, 3,
            { ".", "C", "B", "A", "A/A2", "A/A1" } },
        { "a subfolder of its subfolder added", "A",
            [](const ScanTestTree& t) { t.file(QStringLiteral("A/A1/deep/z.mid")); }, 4,
            { ".", "C", "B", "A", "A/A1", "A/A1/deep" } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ScanTestTree changed;
        changed.exampleTree();
        changed.file(QStringLiteral("C/c.mid"));
        changed.file(QStringLiteral("B/b.TXT"), "la la\n");
        waitForTheFileClockToPassNow();
        {
            // The inner block ends the lister before B gets its permissions back and the tree is
            // removed; an ordinary user couldn't empty a folder with mode 0.
            FoldersAhead ahead(changed.root(), FolderListing::idOf(changed.root()), kPattern, 0ms);
            // All five listings must exist before the change is made, or a folder might be listed
            // only afterwards and the count would vary.
            ahead.waitUntilReady(kFolders);
            CheckingWalk walk(ahead, changed.root());
            walk.beforeEntering = [&](const QString& folder) {
                if (folder == QLatin1String(change.beforeEntering))
                    change.apply(changed);
            };
            walk.walk();
            EXPECT_EQ(walk.entered, change.walkOrder);
            EXPECT_EQ(ahead.reused(), change.reused);
        }
        ::chmod(platform::encodePath(changed.path("B")).constData(), 0755);
    }
}

TEST_F(FoldersAheadTest, AFolderChangedShortlyBeforeItWasListedIsListedAgainOnEntry)
{
    // Just made: a change within the same step of the file clock would leave its times
    // as they are, so none of the listings made ahead can be trusted.
    FoldersAhead ahead(tree.root(), FolderListing::idOf(tree.root()), kPattern);
    // With every listing ready, a reuse count of zero means they were turned down, not that they
    // came too late.
    ahead.waitUntilReady(kFolders);
    CheckingWalk walk(ahead, tree.root());
    walk.walk();

    EXPECT_EQ(walk.entered, kWalkOrder);
    EXPECT_EQ(ahead.reused(), 0);
}

TEST_F(FoldersAheadTest, AWalkThatGoesElsewhereGetsEveryFolderListedOnTheSpot)
{
    waitForTheFileClockToPassNow();
    FoldersAhead ahead(tree.root(), FolderListing::idOf(tree.root()), kPattern, 0ms);
    ahead.waitUntilReady(kFolders);

    // The walk order starts with the root, so asking for A first departs from it. The root and B
    // asked for afterwards are not reused either, although nothing in the tree changed.
    for (const char* folder : { "A", ".", "B" }) {
        SCOPED_TRACE(folder);
        const QString path = QLatin1String(folder) == QLatin1String(".") ? tree.root() : tree.path(folder);
        expectSameListing(ahead.take(path), FolderListing::read(path, kPattern));
    }
    EXPECT_EQ(ahead.reused(), 0);
}

} // namespace
} // namespace sdx::scan
