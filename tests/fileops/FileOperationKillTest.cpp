// File commands killed at every step and at random moments, in a real second program:
// once the catalogue is opened again, the record names a place where the whole file
// is, and nothing the killed program was writing is left behind.
#include "TestVolumes.h"
#include "catalogue/Database.h"
#include "catalogue/LeftoverCopies.h"
#include "platform/MountTable.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

namespace sdx::fileops {
namespace {

using test::LoopVolume;
using test::patternBytes;
using test::readBytes;
using test::writeBytes;

// prepareRound stores this title in the record and check compares it afterwards, so a command that
// rewrites the row has to carry over the columns it does not change.
const QString kTitle = QStringLiteral("A title");
// Lies at the target before each copy. It differs from m_bytes, so check can tell an untouched
// target, a fully replaced one and a mixture of the two apart.
const QByteArray kOlderCopy = "an older file of that name";
// Serves as the volume label of records on the share and has to equal the source field of the nfs4
// line that feedShare writes.
const QString kShare = QStringLiteral("nas:/export/midi");

enum class Places {
    OneVolume,
    AcrossVolumes, // two loop-mounted file systems
    OnShare, // a folder the fed mount table lists as an NFS share
    ShareToDisk, // from that share to a local volume
    DiskToShare, // from a local volume to that share
    ShareAcrossVolumes, // a loop-mounted file system listed as that share, to another one
};

struct Scenario
{
    // Becomes part of the gtest name, so it must be unique within its suite and hold only letters,
    // digits and underscores.
    const char* name;
    const char* kind; // move, rename, copy, delete
    Places places;
    const char* pauseAt = nullptr; // the step at which another program opens the catalogue
};

// gtest finds this by argument-dependent lookup. Without it a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// The lines a child reported, read as they come.
class ChildLines
{
public:
    // Keeps only a reference, so the process must outlive this object.
    explicit ChildLines(QProcess& process)
        : m_process(process)
    {
    }
    // The next line, or none when the child ended (or said nothing for 20 s).
    std::optional<QString> next()
    {
        for (;;) {
            // Output arrives in arbitrary pieces. A piece without its newline stays in m_pending
            // until a later read completes it; several lines from one read are handed out one per
            // call.
            const qsizetype end = m_pending.indexOf('\n');
            if (end >= 0) {
                const QString line = QString::fromUtf8(m_pending.left(end));
                m_pending.remove(0, end + 1);
                return line;
            }
            // Both conditions are needed: a child that has ended may still have unread output, and
            // those last steps count. A final piece without a newline is dropped.
            if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                return std::nullopt;
            // The wait also returns false when the child ends, so bytes that are already there are
            // read before giving up.
            if (!m_process.waitForReadyRead(20000) && m_process.bytesAvailable() == 0)
                return std::nullopt;
            m_pending += m_process.readAllStandardOutput();
        }
    }

private:
    QProcess& m_process;
    QByteArray m_pending;
};

// What one child run showed. The lists are in the order of the reports, and a run made by
// runChildPausedAt leaves stepTimes empty.
struct ChildRun
{
    bool killed = false;
    QStringList steps;
    QList<qint64> stepTimes; // ns after the go-ahead, as the child measured them
    QString errors;
};

// Each test works in rounds: prepareRound makes a new catalogue and files, a child runs the
// command on them, and check opens the catalogue again and judges the result. SetUp has fixed the
// roots, labels and child arguments before the first round; they stay the same for all rounds of a
// test.
class FileOperationKillTest : public ::testing::TestWithParam<Scenario>
{
protected:
    void SetUp() override
    {
        // Symlinks are resolved once, here, because the same text goes into the mount table, the
        // child's arguments and the prefix comparison in storedName.
        const QString work = QDir(m_dir.path()).canonicalPath();
        const Places places = GetParam().places;
        if (places == Places::OnShare || places == Places::ShareToDisk) {
            // feedShare sets the source side and replaces m_volumes, so it has to run before the
            // target's entry is appended.
            feedShare(work, work + "/share");
            m_targetRoot = places == Places::OnShare ? m_shareRoot : work + "/disk";
            m_targetLabel = places == Places::OnShare ? kShare : QStringLiteral("MIDIDISK");
            if (places == Places::ShareToDisk)
                m_volumes << m_targetRoot + "=MIDIDISK";
            m_bytes = patternBytes(64 << 10, 5);
        } else if (places == Places::DiskToShare) {
            // feedShare makes the share the source as well. The source root and label are
            // therefore set to the local disk after the call; in the other order they would be
            // lost.
            feedShare(work, work + "/share");
            m_targetRoot = m_shareRoot;
            m_targetLabel = kShare;
            m_sourceRoot = work + "/disk";
            m_sourceLabel = "MIDIDISK";
            m_volumes << m_sourceRoot + "=MIDIDISK";
            m_bytes = patternBytes(64 << 10, 6);
        } else if (places == Places::AcrossVolumes || places == Places::ShareAcrossVolumes) {
            // Two separate file systems, since a rename cannot cross from one mount to another and
            // the move has to copy. -F lets mkfs work on an ordinary file, and the -L names are
            // the labels repeated in m_volumes below.
            m_sourceVolume.emplace(
                work, "source", "mkfs.ext4", QStringList { "-q", "-F", "-L", "SDXSOURCE" }, 32 << 20);
            // A skip in SetUp keeps the test body from running, so a machine that cannot mount
            // loop volumes reports a skip and not a failure.
            if (!m_sourceVolume->mounted())
                GTEST_SKIP() << m_sourceVolume->skipReason().toStdString();
            m_targetVolume.emplace(
                work, "target", "mkfs.ext2", QStringList { "-q", "-F", "-L", "SDXTARGET" }, 32 << 20);
            if (!m_targetVolume->mounted())
                GTEST_SKIP() << m_targetVolume->skipReason().toStdString();
            m_sourceRoot = m_sourceVolume->path();
            m_targetRoot = m_targetVolume->path();
            m_sourceLabel = "SDXSOURCE";
            m_targetLabel = "SDXTARGET";
            m_volumes = { m_sourceRoot + "=SDXSOURCE", m_targetRoot + "=SDXTARGET" };
            if (places == Places::ShareAcrossVolumes) {
                // This overwrites m_volumes and m_sourceLabel, which were set just above for two
                // local volumes. The target's entry is therefore appended again; the source is now
                // known by the share's label.
                feedShare(work, m_sourceRoot);
                m_volumes << m_targetRoot + "=SDXTARGET";
            }
            // 3 << 20 is 3145728 bytes, 48 times the 64 KiB used for the other places, so the
            // copying takes up more of the time in which a random kill can land.
            m_bytes = patternBytes(3 << 20, 7);
        } else {
            // Both roots are one plain folder, so the source and target folders differ only in
            // their last part, music or backup.
            m_sourceRoot = m_targetRoot = work + "/disk";
            m_sourceLabel = m_targetLabel = "MIDIDISK";
            m_volumes = { m_sourceRoot + "=MIDIDISK" };
            m_bytes = patternBytes(64 << 10, 3);
        }
    }
    // The mount table path was set through a free function, not in a member, so it does not go
    // away with the fixture. It is reset here, while m_dir and the table in it still exist.
    void TearDown() override
    {
        if (!m_mountInfo.isEmpty())
            setMountInfoFile({});
    }

    // The folder root is an NFS share as the mount table fed to both programs lists it;
    // its records keep the path below the share, as every workstation reads it.
    void feedShare(const QString& work, const QString& root)
    {
        m_shareRoot = m_sourceRoot = root;
        m_sourceLabel = kShare;
        m_mountInfo = work + "/mountinfo";
        // Two lines in the format of /proc/self/mountinfo: mount 21 is the ext4 root, and mount
        // 40, whose parent is 21, puts the nfs4 source on the given folder. Nothing is really
        // mounted; for the kernel the folder stays part of the file system it lies in.
        writeBytes(m_mountInfo,
            "21 1 254:1 / / rw - ext4 /dev/vda1 rw\n40 21 0:52 / " + root.toUtf8()
                + " rw - nfs4 nas:/export/midi rw\n");
        setMountInfoFile(m_mountInfo);
        // The child gets the same table through --mounts. Both programs need it, because check
        // resolves the record's path in this process.
        m_volumes = { root + "=" + kShare, "--mounts=" + m_mountInfo };
    }

    // The LongName a record of the file at path has: below the share, relative to it.
    QString storedName(const QString& path) const
    {
        // With the share at /w/share, /w/share/r1/music/Song One.mid becomes r1/music/Song
        // One.mid. The added slash keeps a neighbour such as /w/share2 from matching, and the test
        // for an empty root is needed because every absolute path starts with "/".
        if (!m_shareRoot.isEmpty() && path.startsWith(m_shareRoot + "/"))
            return path.mid(m_shareRoot.size() + 1);
        return path;
    }

    // A new round: a catalogue with one record over a new file, and the paths involved.
    void prepareRound()
    {
        // The number is part of the folder names, so no round meets files of an earlier one.
        ++m_round;
        m_catalogue = std::make_unique<test::TempCatalogue>();
        m_sourceFolder = QStringLiteral("%1/r%2/music").arg(m_sourceRoot).arg(m_round);
        m_targetFolder = QStringLiteral("%1/r%2/backup").arg(m_targetRoot).arg(m_round);
        ASSERT_TRUE(QDir().mkpath(m_sourceFolder));
        ASSERT_TRUE(QDir().mkpath(m_targetFolder));
        m_file = m_sourceFolder + "/Song One.mid";
        writeBytes(m_file, m_bytes);
        m_catalogue->addRecord(
            { { "LongName", storedName(m_file) }, { "DiskVolume", m_sourceLabel }, { "Title", kTitle } });
        const QString kind = GetParam().kind;
        if (kind == "rename") {
            m_target = m_sourceFolder + "/Song Two.mid";
            m_answer = "Song Two.mid"; // a bare name stays in the file's folder
        } else if (kind == "delete") {
            // A delete has no target. The checks on m_target in check apply to the other kinds
            // only.
            m_target.clear();
            m_answer.clear();
        } else {
            // The user picks only a folder, so the file keeps its name there. For a copy that name
            // is already taken by the older file, which makes the command replace it.
            m_target = m_targetFolder + "/Song One.mid";
            m_answer = m_targetFolder;
            if (kind == "copy")
                writeBytes(m_target, kOlderCopy);
        }
    }

    // Runs the command in a child: killed when the killAt-th step (from 1) is reported,
    // or after the delay from its start, or left to finish when neither is given.
    ChildRun runChild(int killAt, std::optional<std::chrono::nanoseconds> delay, bool pause = true)
    {
        // With killAt 0 no step matches, since the count is compared only after a step was added
        // and is then at least 1.
        ChildRun run;
        QProcess child;
        // A delay forces "run": after the sleep nobody answers the child's steps, so a pausing
        // child would stop at its first one and the kill would always land there. The order of the
        // arguments is the one the child's main expects.
        const QStringList args
            = QStringList { m_catalogue->path(), GetParam().kind, m_answer, pause && !delay ? "pause" : "run" }
            + m_volumes;
        child.start(QStringLiteral(SDX_FILE_OPERATION_CHILD), args);
        if (!child.waitForStarted(10000)) {
            run.errors = "the child did not start";
            return run;
        }
        ChildLines lines(child);
        while (const std::optional<QString> line = lines.next()) {
            if (*line == "ready") {
                child.write("\n");
                // No event loop runs here, so the line has to be pushed out before the sleep.
                // Otherwise it could stay in the buffer of QProcess and the child would not have
                // begun when it is killed.
                child.waitForBytesWritten(1000);
                if (delay) {
                    std::this_thread::sleep_for(*delay);
                    child.kill();
                    break;
                }
            } else if (line->startsWith("step ")) {
                run.steps << line->section(' ', 1, 1);
                run.stepTimes << line->section(' ', 2, 2).toLongLong();
                // A pausing child is blocked reading stdin after its report, so the kill lands
                // exactly between this step and the next. With killAt 2 the first step is answered
                // with a newline and the second with the kill.
                if (run.steps.size() == killAt) {
                    child.kill();
                    break;
                }
                child.write("\n");
            }
        }
        child.waitForFinished(20000);
        // What a child killed at a moment had reported by then.
        while (const std::optional<QString> line = lines.next()) {
            if (line->startsWith("step "))
                run.steps << line->section(' ', 1, 1);
            run.stepTimes << line->section(' ', 2, 2).toLongLong();
        }
        // QProcess reports an end by a signal as CrashExit. A child that finished before a random
        // kill reached it counts as not killed.
        run.killed = child.exitStatus() == QProcess::CrashExit;
        if (!run.killed && child.exitCode() != 0)
            run.errors = "the child failed: " + QString::fromUtf8(child.readAllStandardError());
        else if (!run.killed)
            run.errors = QString::fromUtf8(child.readAllStandardError()).remove("box ").trimmed();
        return run;
    }

    // Runs the command in a child to its end; while it waits at the named step, another
    // program's work (whilePaused) runs here.
    ChildRun runChildPausedAt(const QString& step, const std::function<void()>& whilePaused)
    {
        // The child is alive and blocked on stdin while whilePaused runs, with its command half
        // done. If the step is never reported, whilePaused is never called, so the caller has to
        // check that it ran.
        ChildRun run;
        QProcess child;
        child.start(QStringLiteral(SDX_FILE_OPERATION_CHILD),
            QStringList { m_catalogue->path(), GetParam().kind, m_answer, "pause" } + m_volumes);
        if (!child.waitForStarted(10000)) {
            run.errors = "the child did not start";
            return run;
        }
        ChildLines lines(child);
        while (const std::optional<QString> line = lines.next()) {
            if (*line == "ready")
                child.write("\n");
            if (!line->startsWith("step "))
                continue;
            run.steps << line->section(' ', 1, 1);
            if (run.steps.last() == step)
                whilePaused();
            child.write("\n");
        }
        child.waitForFinished(20000);
        run.killed = child.exitStatus() == QProcess::CrashExit;
        if (run.killed || child.exitCode() != 0)
            run.errors = "the child failed: " + QString::fromUtf8(child.readAllStandardError());
        return run;
    }

    // For a delete, recordNamesCompleteFile is also true when the record and the file are both
    // gone.
    struct Check
    {
        bool recordNamesCompleteFile = false;
        QStringList leftovers;
        QStringList faults;
    };

    // Opens the catalogue as every program does and looks at the record and the files.
    Check check()
    {
        Check result;
        // Opening is what settles a command that was cut short, so it has to come before any look
        // at the files.
        auto db = catalogue::Database::open(m_catalogue->path());
        QSqlQuery query(db->connection());
        query.exec(R"(SELECT "LongName", "DiskVolume", "Title" FROM "tabData")");
        QList<QStringList> rows;
        while (query.next())
            rows << QStringList { query.value(0).toString(), query.value(1).toString(), query.value(2).toString() };
        QSqlQuery journal(db->connection());
        // After the opening no row may remain. A query that fails gives no row either and is
        // reported as the same fault.
        journal.exec(R"(SELECT COUNT(*) FROM "tabFileOperation")");
        if (!journal.next() || journal.value(0).toInt() != 0)
            result.faults << "an operation is still written down";
        db->close();

        const QString kind = GetParam().kind;
        const bool fileAtOld = QFileInfo::exists(m_file);
        // A delete may end in two ways: record and file both gone, or both still there. The second
        // falls through to the last branch, which demands the whole file.
        if (kind == "delete" && rows.isEmpty()) {
            result.recordNamesCompleteFile = !fileAtOld;
            if (fileAtOld)
                result.faults << "the record went, the file stayed";
        } else if (rows.size() != 1) {
            result.faults << QStringLiteral("%1 records").arg(rows.size());
        } else {
            const QString named = rows[0][0];
            // The stored name and volume are turned back into a path and the full contents
            // compared, so a truncated file at the right place still fails.
            result.recordNamesCompleteFile = readBytes(recordFilePath(named, rows[0][1])) == m_bytes;
            if (!result.recordNamesCompleteFile)
                result.faults << "the record names " + named + ", which is not the whole file";
            if (rows[0][2] != kTitle)
                result.faults << "the title is " + rows[0][2];
            const QString file = storedName(m_file);
            const QString target = storedName(m_target);
            // The label has to agree with the place the record names: the target's once a move is
            // recorded, the source's while it still names the old path. A rename stays in its
            // folder and keeps the label.
            const QString expectedVolume = kind == "move" && named == target ? m_targetLabel : m_sourceLabel;
            if (rows[0][1] != expectedVolume)
                result.faults << "the volume is " + rows[0][1];
            if ((kind == "move" || kind == "rename") && named != file && named != target)
                result.faults << "the record names " + named;
            if ((kind == "copy" || kind == "delete") && named != file)
                result.faults << "the record names " + named;
        }
        // Catches a move whose copy was placed but whose original was not removed. A file at
        // neither place shows up above, as a record that names no whole file.
        if ((kind == "move" || kind == "rename") && fileAtOld && QFileInfo::exists(m_target))
            result.faults << "the file is at both places";
        if (kind == "copy") {
            const QByteArray atTarget = readBytes(m_target);
            if (atTarget != m_bytes && atTarget != kOlderCopy)
                result.faults << QStringLiteral("the target holds %1 bytes of neither file").arg(atTarget.size());
        }
        // Names with a leading dot are taken as temporary copies; the test's own files have none.
        // Both folders exist for each kind of command, as prepareRound creates them.
        for (const QString& folder : { m_sourceFolder, m_targetFolder }) {
            for (const QString& name : test::folderEntries(folder)) {
                if (name.startsWith('.'))
                    result.leftovers << folder + "/" + name;
            }
        }
        return result;
    }

    // Judges the round, adds it to the totals and only then removes its folders, since check needs
    // the files. The removal also keeps the loop volumes from filling up: 18 rounds of 3 MiB would
    // already need 54 MiB. Where both roots are the same, the second removal finds nothing.
    void finishRound(const QString& what, const ChildRun& run)
    {
        EXPECT_TRUE(run.errors.isEmpty() || !run.killed) << what.toStdString();
        const Check result = check();
        m_kills += run.killed;
        m_recordsNamingNoCompleteFile += !result.recordNamesCompleteFile;
        m_leftovers += result.leftovers.size();
        EXPECT_TRUE(result.faults.isEmpty() && result.leftovers.isEmpty())
            << what.toStdString() << " (killed: " << run.killed << ", after " << run.steps.join(", ").toStdString()
            << "): " << (result.faults + result.leftovers).join("; ").toStdString();
        QDir(QStringLiteral("%1/r%2").arg(m_sourceRoot).arg(m_round)).removeRecursively();
        QDir(QStringLiteral("%1/r%2").arg(m_targetRoot).arg(m_round)).removeRecursively();
    }

    // Declared before the volumes so that it is destroyed after them: they were set up inside this
    // folder and have to go first.
    QTemporaryDir m_dir;
    std::optional<LoopVolume> m_sourceVolume;
    std::optional<LoopVolume> m_targetVolume;
    QString m_sourceRoot;
    QString m_targetRoot;
    QString m_sourceLabel;
    QString m_targetLabel;
    QString m_shareRoot; // empty: no share
    QString m_mountInfo;
    // Passed unchanged as the child's last arguments, each a mount point with its label or the
    // --mounts option.
    QStringList m_volumes;
    QByteArray m_bytes;

    int m_round = 0;
    std::unique_ptr<test::TempCatalogue> m_catalogue;
    QString m_sourceFolder;
    QString m_targetFolder;
    QString m_file;
    QString m_target;
    // What the child's scripted dialog replies: a folder for move and copy, a file name for
    // rename, empty for delete.
    QString m_answer;

    int m_kills = 0;
    int m_recordsNamingNoCompleteFile = 0;
    int m_leftovers = 0;
};

// Three passes: one unkilled run finds the steps, then one run is killed at each of them, then 16
// are killed at random moments that may fall between steps.
TEST_P(FileOperationKillTest, AKillAtAnyMomentLeavesTheRecordNamingTheWholeFile)
{
    // Unkilled first: the steps this command passes.
    prepareRound();
    const ChildRun whole = runChild(0, std::nullopt);
    ASSERT_FALSE(whole.killed);
    // A command that was refused would pass no steps and leave the loop below with nothing to
    // kill, so the run must have changed the file and stored the record.
    ASSERT_TRUE(whole.steps.contains("FileChanged")) << whole.errors.toStdString();
    ASSERT_EQ(whole.steps.last(), "RecordStored") << whole.errors.toStdString();
    finishRound("unkilled", whole);

    for (int step = 1; step <= whole.steps.size(); ++step) {
        prepareRound();
        const ChildRun run = runChild(step, std::nullopt);
        EXPECT_TRUE(run.killed) << "step " << step;
        finishRound("killed at " + whole.steps[step - 1], run);
    }

    // Unpaused and unkilled: how long the command itself takes.
    prepareRound();
    // Timed without pauses, because waiting for an answer at each step would stretch the times and
    // the random moments would miss the real work.
    const ChildRun timed = runChild(0, std::nullopt, false);
    ASSERT_FALSE(timed.killed);
    finishRound("unkilled, unpaused", timed);

    std::random_device seeder;
    // The seed appears in each round's message, so the moments of a failing run can be drawn
    // again.
    const unsigned seed = seeder();
    std::mt19937 random(seed);
    // The moments spread over the command's work as it ran unkilled, from a little before
    // it wrote its intent down to a little after it stored the record.
    ASSERT_EQ(timed.stepTimes.size(), whole.steps.size());
    const qint64 first = timed.stepTimes.first();
    const qint64 last = timed.stepTimes.last();
    // With the first step at 400000 ns and the last at 2000000 ns the margin is 400001, and the
    // moments run from 0 (first - margin is -1, raised to 0) to 2400001.
    const qint64 margin = (last - first) / 4 + 1;
    std::uniform_int_distribution<qint64> moment(std::max<qint64>(0, first - margin), last + margin);
    QMap<QString, int> reached; // random kills by the last step passed before them
    for (int i = 0; i < 16; ++i) {
        prepareRound();
        const qint64 at = moment(random);
        const ChildRun run = runChild(0, std::chrono::nanoseconds(at));
        finishRound(QStringLiteral("killed after %1 us (seed %2)").arg(at / 1000).arg(seed), run);
        // Only real kills are counted by step; late moments can find the child already finished.
        if (run.killed)
            ++reached[run.steps.isEmpty() ? QStringLiteral("nothing") : run.steps.last()];
    }

    std::cout << "[ figures  ] " << GetParam().name << ": " << m_kills << " kills, " << m_recordsNamingNoCompleteFile
              << " records naming no complete file, " << m_leftovers
              << " leftovers after the next opening; random kills after:";
    for (auto it = reached.begin(); it != reached.end(); ++it)
        std::cout << " " << it.key().toStdString() << " " << it.value();
    std::cout << "; unkilled, the steps after (us):";
    for (qsizetype i = 0; i < timed.steps.size(); ++i)
        std::cout << " " << timed.steps[i].toStdString() << " " << timed.stepTimes[i] / 1000;
    std::cout << std::endl;
    RecordProperty("kills", m_kills);
    EXPECT_EQ(m_recordsNamingNoCompleteFile, 0);
    EXPECT_EQ(m_leftovers, 0);
}

// A type of its own, because gtest runs every TEST_P of a fixture with every scenario instantiated
// for it, and these scenarios need a pauseAt.
class LiveOperationTest : public FileOperationKillTest
{
};

// The window and sonduvex-cli may have one catalogue open at once: opening it while the
// other program is in the middle of a command settles nothing of that command and
// removes none of its temporary copies; the command then finishes as usual.
TEST_P(LiveOperationTest, AnOperationInProgressIsLeftToItsProgram)
{
    prepareRound();
    const QString pausedAt = GetParam().pauseAt;
    QStringList hiddenWhilePaused;
    bool openedMeanwhile = false;
    const ChildRun run = runChildPausedAt(pausedAt, [&] {
        auto db = catalogue::Database::open(m_catalogue->path());
        QSqlQuery query(db->connection());
        // Two subqueries give one row: the number of operations written down and the name in the
        // single record.
        query.exec(R"(SELECT (SELECT COUNT(*) FROM "tabFileOperation"), (SELECT "LongName" FROM "tabData"))");
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
        // Compared with the full path, which holds because none of the live scenarios lies on a
        // share.
        EXPECT_EQ(query.value(1).toString(), m_file);
        query.finish();
        db->close();
        EXPECT_EQ(catalogue::removeLeftoverCopies(m_targetFolder), 0);
        for (const QString& name : test::folderEntries(m_targetFolder)) {
            if (name.startsWith('.'))
                hiddenWhilePaused << name;
        }
        openedMeanwhile = true;
    });
    // An ASSERT inside the lambda leaves only the lambda. The flag stays false then, as it does
    // when the step never came, and the test stops here.
    ASSERT_TRUE(openedMeanwhile) << run.steps.join(", ").toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    // Before CopyPlaced the copy still has its hidden temporary name; at CopyPlaced it has its
    // final one, and a move on one volume makes no copy.
    if (pausedAt.startsWith("Copy") && pausedAt != "CopyPlaced") {
        EXPECT_EQ(hiddenWhilePaused.size(), 1) << "the temporary copy is kept while its program runs";
    }
    const QString kind = GetParam().kind;
    const Check result = check();
    EXPECT_TRUE(result.faults.isEmpty() && result.leftovers.isEmpty())
        << (result.faults + result.leftovers).join("; ").toStdString();
    auto db = catalogue::Database::open(m_catalogue->path());
    QSqlQuery query(db->connection());
    query.exec(R"(SELECT "LongName" FROM "tabData")");
    ASSERT_TRUE(query.next());
    // A copy leaves the record on the original; the other live scenarios are moves and must have
    // arrived.
    EXPECT_EQ(query.value(0).toString(), kind == "copy" ? m_file : m_target);
    if (kind == "copy") {
        EXPECT_EQ(readBytes(m_target), m_bytes);
    }
}

// The last field has to match a step name as the child prints it, or the pause is never reached.
INSTANTIATE_TEST_SUITE_P(Commands, LiveOperationTest,
    ::testing::Values(Scenario { "MoveOnOneVolume", "move", Places::OneVolume, "FileChanged" },
        Scenario { "CopyOnOneVolume", "copy", Places::OneVolume, "CopyWritten" },
        Scenario { "MoveAcrossVolumesWhileCopying", "move", Places::AcrossVolumes, "CopyBegun" },
        Scenario { "MoveAcrossVolumesWithBothFiles", "move", Places::AcrossVolumes, "CopyPlaced" }),
    [](const ::testing::TestParamInfo<Scenario>& scenario) { return std::string(scenario.param.name); });

// pauseAt stays null here, as the kill test chooses its own steps.
INSTANTIATE_TEST_SUITE_P(Commands, FileOperationKillTest,
    ::testing::Values(Scenario { "MoveOnOneVolume", "move", Places::OneVolume },
        Scenario { "MoveAcrossVolumes", "move", Places::AcrossVolumes },
        Scenario { "Rename", "rename", Places::OneVolume },
        Scenario { "CopyAcrossVolumes", "copy", Places::AcrossVolumes },
        Scenario { "Delete", "delete", Places::OneVolume }, Scenario { "MoveOnShare", "move", Places::OnShare },
        Scenario { "RenameOnShare", "rename", Places::OnShare },
        Scenario { "DeleteOnShare", "delete", Places::OnShare }, Scenario { "CopyOnShare", "copy", Places::OnShare },
        Scenario { "MoveFromShareToDisk", "move", Places::ShareToDisk },
        Scenario { "MoveFromDiskToShare", "move", Places::DiskToShare },
        Scenario { "MoveFromShareAcrossVolumes", "move", Places::ShareAcrossVolumes }),
    [](const ::testing::TestParamInfo<Scenario>& scenario) { return std::string(scenario.param.name); });

} // namespace
} // namespace sdx::fileops
