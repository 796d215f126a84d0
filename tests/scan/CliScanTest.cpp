/*
 * Runs the command-line scanner as a separate process over generated trees of files and checks its
 * exit status, its printed text and the records left in the catalogue file. Runs that end by
 * themselves go through runCli; the tests that kill or interrupt a scan drive their own QProcess,
 * because they must read the output while it is still being written. After a run, the catalogue is
 * reopened through Database and compared with the files made or the paths reported. Each test gets
 * a fresh work folder and tree from the fixture. Tests that need a mount skip where it cannot be
 * made.
 */
#include "QtPrinters.h"
#include "ScanTestTree.h"
#include "TestMounts.h"

#include "catalogue/Database.h"
#include "maintenance/WorkerThreads.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace sdx::scan {
namespace {

using test::ScanTestTree;

// The path comes from a compile definition, which must expand to a plain string literal for
// QStringLiteral to accept it.
const QString kCli = QStringLiteral(SDX_CLI_PATH);

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Puts "scan" before the arguments, so callers pass only what follows it. It blocks for up to 60
// seconds; a timeout or a failed start is recorded as a test failure, yet a result is still
// returned, so the caller's own checks run as well.
CliResult runCli(const QStringList& args)
{
    QProcess process;
    process.start(kCli, QStringList { "scan" } + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

// "LongName|DiskVolume" of every record of a catalogue file.
QSet<QString> storedRecords(const QString& cataloguePath)
{
    auto database = catalogue::Database::open(cataloguePath);
    QSqlQuery query(database->connection());
    // An EXPECT rather than an ASSERT, since ASSERT returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\", \"DiskVolume\" FROM \"tabData\"")));
    // A set forgets the order and merges equal rows, so its size counts distinct pairs of path and
    // label, not rows of the table.
    QSet<QString> rows;
    while (query.next())
        rows.insert(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString());
    return rows;
}

class CliScanTest : public ::testing::Test
{
protected:
    // Only names the file. Nothing exists there until a scan or Database::createEmpty makes it,
    // which the tests on refused scans rely on.
    QString cataloguePath() const { return work.path() + "/catalogue.mdb"; }

    QTemporaryDir work;
    ScanTestTree tree;
};

TEST_F(CliScanTest, ScansIntoANewCatalogueAndPrintsTheSummaryASecondRunAddsNothing)
{
    tree.exampleTree();

    const CliResult first
        = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "CLI DISK" });

    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Compared as a whole: the notice of the new catalogue must be the only line on the error
    // stream of a successful first run.
    EXPECT_EQ(first.err, "created the new empty catalogue " + cataloguePath() + "\n");
    // The elapsed line is checked by its heading alone, because its figure differs from run to
    // run.
    for (const char* line : { "files found: 4\n", "added:       4\n", "duplicates:  0\n", "failed:      0\n",
             "log entries: 0\n", "elapsed:     " })
        EXPECT_TRUE(first.out.contains(QString::fromLatin1(line))) << line << first.out.toStdString();
    EXPECT_EQ(storedRecords(cataloguePath()),
        QSet<QString>({ tree.path("B/b.mid") + "|CLI DISK", tree.path("A/A1/x.mid") + "|CLI DISK",
            tree.path("A/a.mid") + "|CLI DISK", tree.path("r.mid") + "|CLI DISK" }));

    // The root now ends in a slash. The four files must still come out under the paths already
    // stored, or they would be added again under a second spelling instead of counted as
    // duplicates.
    const CliResult second
        = runCli({ tree.root() + "/", "--catalogue", cataloguePath(), "--assume-volume-label", "CLI DISK" });

    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err, QString()); // duplicates pass silently
    EXPECT_TRUE(second.out.contains(QStringLiteral("added:       0\n"))) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("duplicates:  4\n")));
    EXPECT_EQ(storedRecords(cataloguePath()).size(), 4);
}

TEST_F(CliScanTest, FoldersOnAnotherVolumeAreNamedAndCountedInTheSummary)
{
    tree.exampleTree();
    test::TestMounts mounts;
    if (!mounts.mountTmpfs(tree.path("A/mounted")))
        GTEST_SKIP() << "needs root and a working mount (tmpfs) to test mounted folders";
    // Made after the mount, so the file lies on the tmpfs and not in the folder underneath it.
    tree.file(QStringLiteral("A/mounted/m.mid"));

    const CliResult result = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "CLI" });

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("other volume\t" + tree.path("A/mounted") + "\n")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("left out:    1 (folders on another volume)\n")))
        << result.out.toStdString();
    // Four is the example tree alone; m.mid on the mounted volume would make it five.
    EXPECT_TRUE(result.out.contains(QStringLiteral("files found: 4\n"))) << result.out.toStdString();
}

TEST_F(CliScanTest, AnUnlabelledVolumeIsRefusedWithTheWarningAndNoCatalogueIsMade)
{
    tree.exampleTree();

    // The empty text is passed as an argument of its own, so the option has a value, and that
    // value is an empty label.
    const CliResult result = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "" });

    EXPECT_EQ(result.exitCode, 1);
    // Equality also rules out the "created the new empty catalogue" line, so the refusal has to
    // come before the catalogue is made.
    EXPECT_EQ(result.err,
        QStringLiteral("Sonduvex32: There's no volume on disk, you must label it before you scan or save new "
                       "records\n"));
    EXPECT_FALSE(QFile::exists(cataloguePath()));
}

TEST_F(CliScanTest, BadArgumentsAreRefusedWithTheUsage)
{
    // In order: no folder, an option without its value, an unknown option, two folders, a folder
    // that does not exist, one worker above the maximum, a worker count that is no number, and a
    // worker count left out.
    const QStringList cases[] = { {}, { tree.root(), "--catalogue" }, { tree.root(), "--frobnicate" },
        { tree.root(), tree.root() }, { tree.path("missing") },
        { tree.root(), "--workers", QString::number(sdx::maintenance::maxWorkers() + 1) },
        { tree.root(), "--workers", "none" }, { tree.root(), "--workers" } };
    for (const QStringList& args : cases) {
        const CliResult result = runCli(args);
        EXPECT_NE(result.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("sonduvex-cli scan: "))) << result.err.toStdString();
    }
}

// A scan killed part-way keeps every record it reported as stored, and the catalogue
// it leaves opens cleanly and passes SQLite's integrity check.
TEST_F(CliScanTest, AScanKilledPartWayKeepsEveryRecordItReportedAdded)
{
    // 5000 files in all, far more than the 200 reports waited for below, so that the kill lands
    // while the scan still has work.
    const int folders = 50;
    const int perFolder = 100;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < perFolder; ++i)
            tree.file(QStringLiteral("F%1/song%2.mid").arg(f, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
    }

    QProcess process;
    process.start(kCli,
        { "scan", tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "CRASH", "--report-added" });
    ASSERT_TRUE(process.waitForStarted());
    QStringList reported;
    // Holds the start of a line whose end has not arrived yet. A read may stop in the middle of a
    // path, and a shortened path would later be looked up in the catalogue and not found.
    QByteArray pending;
    const auto takeLines = [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // "added" and the tab are six characters, so mid(6) leaves the bare path.
            if (line.startsWith("added\t"))
                reported << QString::fromUtf8(line.mid(6));
        }
    };
    // Also ends when the process stops by itself; the checks after the kill then fail rather than
    // the loop running on. One read can bring many lines, so more than 200 may be reported.
    while (reported.size() < 200 && process.state() == QProcess::Running) {
        process.waitForReadyRead(5000);
        takeLines();
    }
    // SIGKILL cannot be caught, so the scanner gets no chance to commit, close the catalogue or
    // flush anything.
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGKILL), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    takeLines(); // lines written before the kill count as reported too

    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    ASSERT_GE(reported.size(), 200);
    ASSERT_LT(reported.size(), folders * perFolder) << "the scan ended before it was killed";

    // The check goes one way: every reported path must be stored, while the catalogue may hold
    // records whose report was not yet written.
    const QSet<QString> stored = storedRecords(cataloguePath());
    for (const QString& path : reported)
        EXPECT_TRUE(stored.contains(path + "|CRASH")) << path.toStdString();
    auto database = catalogue::Database::open(cataloguePath());
    QSqlQuery check(database->connection());
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

// With eight workers, or all the machine gives, ahead of the store and records committed in batches, a kill at
// any moment still keeps every record reported, and the next scan adds exactly the
// rest.
TEST_F(CliScanTest, AKillDuringABatchedScanLosesNoReportedRecordAndTheNextScanAddsTheRest)
{
    const int folders = 20;
    const int perFolder = 150;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < perFolder; ++i)
            tree.file(QStringLiteral("F%1/song%2.mid").arg(f, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
    }
    const int allWorkers = sdx::maintenance::defaultWorkers();
    int runs = 0;
    // The kills fall at the first report, early on and past the middle of the 3000 files, so that
    // batches are cut off at different stages.
    for (const auto& [workers, killAfter] : { std::pair { 8, 1 }, std::pair { 8, 300 }, std::pair { 8, 1700 },
             std::pair { allWorkers, 1 }, std::pair { allWorkers, 1700 } }) {
        SCOPED_TRACE(std::to_string(workers) + " workers, kill after " + std::to_string(killAfter));
        const QString catalogue = work.path() + QStringLiteral("/kill%1.mdb").arg(++runs); // one of its own each
        const QStringList args = { "scan", tree.root(), "--catalogue", catalogue, "--assume-volume-label", "KILL",
            "--report-added", "--workers", QString::number(workers) };
        QProcess process;
        process.start(kCli, args);
        ASSERT_TRUE(process.waitForStarted());
        QByteArray out;
        // Counts over the whole output read so far, so a marker split between two reads is still
        // found once its rest arrives.
        while (out.count("added\t") < killAfter && process.state() == QProcess::Running) {
            process.waitForReadyRead(5000);
            out += process.readAllStandardOutput();
        }
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGKILL), 0);
        ASSERT_TRUE(process.waitForFinished(10000));
        out += process.readAllStandardOutput();
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the scan ended before it was killed";

        QStringList reported;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("added\t"))
                reported << QString::fromUtf8(line.mid(6));
        }
        const QSet<QString> stored = storedRecords(catalogue);
        for (const QString& path : reported)
            EXPECT_TRUE(stored.contains(path + "|KILL")) << path.toStdString();

        // runCli adds "scan" itself, so the first argument is dropped; the rest repeats the killed
        // run with the same catalogue and worker count.
        const CliResult again = runCli(args.mid(1));
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        // Worked out from what is stored, not from what was reported, as the kill may fall between
        // a commit and its reports. With 1800 of the 3000 records stored, the second run must add
        // 1200.
        EXPECT_TRUE(again.out.contains(QStringLiteral("added:       %1\n").arg(folders * perFolder - stored.size())))
            << again.out.right(400).toStdString();
        EXPECT_EQ(storedRecords(catalogue).size(), folders * perFolder);
    }
}

TEST_F(CliScanTest, CtrlCStopsTheWalkLikeCancelAndStillPrintsTheSummary)
{
    for (int f = 0; f < 20; ++f) {
        for (int i = 0; i < 100; ++i)
            tree.file(QStringLiteral("F%1/song%2.mid").arg(f, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
    }
    QProcess process;
    process.start(kCli,
        { "scan", tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "INT", "--report-added" });
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    // Waits until the scan is under way, so the signal arrives in the middle of the walk and not
    // during start-up.
    while (out.count('\n') < 50 && process.state() == QProcess::Running) {
        process.waitForReadyRead(5000);
        out += process.readAllStandardOutput();
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(20000));
    out += process.readAllStandardOutput();

    // A normal exit shows that the program handled SIGINT and ended by itself; the signal's
    // default action would show up as a crash exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 130 is the shell convention for an end by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(process.exitCode(), 130); // not the whole tree: no success
    EXPECT_TRUE(out.contains("\ncancelled\n")) << out.right(300).toStdString();
    // The folder being catalogued is finished, no other one is entered.
    const qsizetype added = out.count("added\t");
    // Each folder holds 100 files, so finishing the current folder gives at least 100, and always
    // a multiple of 100. The full 2000 would mean the signal stopped nothing.
    EXPECT_GE(added, 100);
    EXPECT_LT(added, 2000);
    EXPECT_EQ(added % 100, 0) << added;
    EXPECT_EQ(storedRecords(cataloguePath()).size(), added);
}

// 0 only for a run that completed, 1 when something failed, 2 for a usage error; a
// failure line names the file it concerns.
TEST_F(CliScanTest, TheExitStatusTellsWhetherTheRunCompleted)
{
    tree.exampleTree();
    // Has the catalogue's file extension but plain text inside, so it has to be refused for its
    // content.
    const QString foreign = work.path() + "/notes.mdb";
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shopping list\n");
    }
    struct Case
    {
        const char* what;
        QStringList args;
        int status;
    };
    // The order matters: the first case creates the catalogue and fills it with the example tree,
    // and the scan of the huge file below adds to that same catalogue.
    const Case cases[] = {
        { "complete", { tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "D" }, 0 },
        { "not a catalogue", { tree.root(), "--catalogue", foreign, "--assume-volume-label", "D" }, 1 },
        { "no label", { tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "" }, 1 },
        { "not a folder", { tree.path("r.mid"), "--catalogue", cataloguePath() }, 1 },
        { "usage", { tree.root(), "--catalogue" }, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(runCli(c.args).exitCode, c.status) << c.what;

    // A sparse file larger than the 32-bit size field: nothing can be stored for it.
    tree.file("B/huge.mid");
    // 3,000,000,000 is above 2,147,483,647, the largest signed 32-bit value. Truncating upwards
    // sets the size without writing the data.
    ASSERT_EQ(::truncate(QFile::encodeName(tree.path("B/huge.mid")).constData(), 3'000'000'000LL), 0);
    tree.file("B/new.mid");
    const CliResult failed = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "D" });
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.startsWith("Sonduvex32: " + tree.path("B/huge.mid") + ": Overflow"))
        << failed.err.toStdString();
    EXPECT_EQ(failed.err.count('\n'), 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.out.contains("failed:      1\n")) << failed.out.toStdString();
    // The file beside the failed one is still stored: a failure of a single file makes the exit
    // status 1 but does not end the run.
    EXPECT_TRUE(storedRecords(cataloguePath()).contains(tree.path("B/new.mid") + "|D"));
}

// While another program holds the catalogue's write lock, the scan stops at the first
// file with one message naming the catalogue, instead of waiting and failing file by
// file; once the lock is gone, a scan adds everything.
TEST_F(CliScanTest, ACatalogueLockedByAnotherProgramStopsTheRunWithOneMessage)
{
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 10; ++i)
            tree.file(QStringLiteral("F%1/song%2.mid").arg(f).arg(i));
    }
    catalogue::Database::createEmpty(cataloguePath());
    auto holder = catalogue::Database::open(cataloguePath());
    // IMMEDIATE takes SQLite's write lock at once instead of at the first write, so the lock is
    // surely held before the scan starts.
    holder->execute(QStringLiteral("BEGIN IMMEDIATE"));
    holder->execute(QStringLiteral("INSERT INTO \"tabStyle\" (\"STYLE\") VALUES ('held')"));

    const CliResult locked = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "L" });

    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(locked.err.count('\n'), 1) << locked.err.toStdString();
    EXPECT_TRUE(locked.err.contains("The catalogue " + cataloguePath() + " is in use by another program"))
        << locked.err.toStdString();
    // One of 30 files: the run gives up at the first one it cannot store and does not walk on.
    EXPECT_TRUE(locked.out.contains("files found: 1\n")) << locked.out.toStdString();
    EXPECT_TRUE(locked.out.contains("added:       0\n"));
    EXPECT_TRUE(locked.out.contains("stopped: the catalogue failed\n"));
    // One busy timeout (5 s), not one per file.
    const double seconds = locked.out.section("elapsed:     ", 1).section(' ', 0, 0).toDouble();
    // Leaves room for one 5 second wait and the start of the program, while a wait for each of the
    // 30 files would take 150 seconds.
    EXPECT_LT(seconds, 15.0) << locked.out.toStdString();

    // Drops the held row and releases the lock, so the second scan can write.
    holder->execute(QStringLiteral("ROLLBACK"));
    holder->close();
    const CliResult freed = runCli({ tree.root(), "--catalogue", cataloguePath(), "--assume-volume-label", "L" });
    EXPECT_EQ(freed.exitCode, 0) << freed.err.toStdString();
    EXPECT_EQ(storedRecords(cataloguePath()).size(), 30);
}

// A catalogue on a disk that fills up: one message, the run stops, the catalogue stays
// whole, and a scan after space was freed adds the rest.
TEST_F(CliScanTest, AFullDiskStopsTheRunAndALaterScanCompletesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString disk = work.path() + "/small";
    QDir().mkpath(disk);
    if (QProcess::execute(QStringLiteral("mount"), { "-t", "tmpfs", "-o", "size=32m", "tmpfs", disk }) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts on every way out, a failed ASSERT included. Being declared before the filler and
    // the databases, it is destroyed after them, when their files are closed, and still before the
    // fixture removes the work folder.
    struct Unmount
    {
        QString point;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), { point }); }
    } unmount { disk };
    // 1000 files with long names, so that their records need far more than the space left free.
    for (int f = 0; f < 10; ++f) {
        for (int i = 0; i < 100; ++i)
            tree.file(QStringLiteral("F%1/a-rather-long-file-name-for-the-catalogue-%2.mid").arg(f).arg(i));
    }
    const QString catalogueFile = disk + "/Sonduvex.mdb";
    // Made while there is still room; the scan must meet the full disk when storing records, not
    // when creating the file.
    catalogue::Database::createEmpty(catalogueFile);
    // Leave about 64 KiB free.
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // The flush is part of the test because QFile buffers: a write may succeed in memory although
    // the disk has no room left.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    // Cuts 16 of the 4096-byte blocks off the end again; the maximum keeps the size from going
    // below zero for a short filler.
    ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - 64 * 1024)));

    const CliResult full = runCli({ tree.root(), "--catalogue", catalogueFile, "--assume-volume-label", "FULL" });

    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err.count('\n'), 1) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains("The disk holding the catalogue " + catalogueFile + " is full"))
        << full.err.toStdString();
    EXPECT_TRUE(full.out.contains("stopped: the catalogue failed\n")) << full.out.toStdString();
    // Some batches may have fitted before the space ran out, so the count is only bounded from
    // above: below 1000 means the run did stop early.
    const qsizetype storedWhileFull = storedRecords(catalogueFile).size();
    EXPECT_LT(storedWhileFull, 1000);
    {
        auto database = catalogue::Database::open(catalogueFile);
        QSqlQuery check(database->connection());
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")));
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    }

    // Gives the space back. The scan that follows must pass over the records already stored and
    // bring the total to exactly 1000.
    ASSERT_TRUE(QFile::remove(disk + "/filler"));
    const CliResult after = runCli({ tree.root(), "--catalogue", catalogueFile, "--assume-volume-label", "FULL" });
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(storedRecords(catalogueFile).size(), 1000);
}

// The command line on real volumes: a labelled and an unlabelled ext4 image mounted
// through loop devices.
class CliMountedVolumeTest : public CliScanTest
{
protected:
    // Runs before the fixture's members are destroyed, so the images are unmounted before the work
    // folder holding them and their mount points is removed.
    void TearDown() override
    {
        for (const QString& mountPoint : m_mounts)
            QProcess::execute(QStringLiteral("umount"), { mountPoint });
    }
    // Mounts a new ext4 image (label empty: none) and gives its mount point, or an
    // empty text when that is not possible here.
    QString mountImage(const QString& name, const QString& label)
    {
        if (::geteuid() != 0)
            return {};
        // Looks in the system folders by name, since they may not be on the PATH.
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), { "/usr/sbin", "/sbin" });
        if (mkfs.isEmpty())
            return {};
        const QString image = work.path() + '/' + name + ".img";
        QFile file(image);
        // 8 << 20 is 8 MiB, set as the file's size without writing the content.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
            return {};
        file.close();
        // -F is needed because mkfs.ext4 otherwise objects to a target that is a regular file and
        // not a block device.
        QStringList args { "-q", "-F" };
        if (!label.isEmpty())
            args << "-L" << label;
        if (QProcess::execute(mkfs, args << image) != 0)
            return {};
        const QString mountPoint = work.path() + '/' + name;
        QDir().mkpath(mountPoint);
        if (QProcess::execute(QStringLiteral("mount"), { "-o", "loop", image, mountPoint }) != 0)
            return {};
        // Noted only after the mount succeeded, so TearDown does not try to unmount a folder where
        // nothing was mounted.
        m_mounts << mountPoint;
        return mountPoint;
    }
    QStringList m_mounts;
};

TEST_F(CliMountedVolumeTest, TheRealLabelIsStoredAndAnUnlabelledVolumeRefused)
{
    const QString labelled = mountImage(QStringLiteral("labelled"), QStringLiteral("MIDI-USB"));
    // Tried only if the first image could be mounted, so the one check on the second covers both.
    const QString unlabelled = labelled.isEmpty() ? QString() : mountImage(QStringLiteral("plain"), QString());
    if (unlabelled.isEmpty())
        GTEST_SKIP() << "needs root, mkfs.ext4 and a working mount -o loop";
    // Both volumes get the same song, so the missing label is what sets the refused one apart, not
    // a lack of files. Each file is closed at the end of its turn, before the scans read it.
    for (const QString& mountPoint : { labelled, unlabelled }) {
        QDir().mkpath(mountPoint + "/Pop");
        QFile song(mountPoint + "/Pop/hit.mid");
        ASSERT_TRUE(song.open(QIODevice::WriteOnly));
        song.write(test::smallMidiFile());
    }

    // No --assume-volume-label here: the label has to be read from the mounted volume itself.
    const CliResult good = runCli({ labelled + "/Pop", "--catalogue", cataloguePath() });
    const CliResult refused = runCli({ unlabelled, "--catalogue", cataloguePath() });

    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    // Both runs used this catalogue and have ended by now, so the single record also shows that
    // the refused scan stored nothing.
    EXPECT_EQ(storedRecords(cataloguePath()), QSet<QString>({ labelled + "/Pop/hit.mid|MIDI-USB" }));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(
        QStringLiteral("There's no volume on disk, you must label it before you scan or save new records")))
        << refused.err.toStdString();
}

} // namespace
} // namespace sdx::scan
