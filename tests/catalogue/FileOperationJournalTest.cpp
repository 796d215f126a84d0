// Settling what a killed file command left: the catalogue's own opening looks at where
// the file is now and brings the record there, and removes the killed process's
// temporary copies.
#include "catalogue/FileOperationJournal.h"
#include "CatalogueFixture.h"
#include "catalogue/LeftoverCopies.h"
#include "catalogue/OwnerProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace sdx::catalogue;

namespace {

const QByteArray kBytes = "MThd the whole song, and nothing but the song";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileOperationJournal : public sdx::test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_folder = QDir(m_dir.path()).canonicalPath() + "/music";
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_old = m_folder + "/Old.mid";
        m_new = m_folder + "/New.mid";
        writeFile(m_old, kBytes);
        auto set = open();
        set->addNew();
        set->setValue("LongName", m_old);
        set->setValue("DiskVolume", "OLDVOL");
        set->setValue("Title", "Kept");
        set->update();
        m_key = set->lastModified();
    }

    qint64 begin(FileOperationKind kind, const QString& newPath)
    {
        return beginFileOperation(
            *m_db, { kind, m_key, m_old, newPath, kind == FileOperationKind::Move ? "NEWVOL" : "" });
    }

    void sql(const QString& statement)
    {
        QSqlQuery query(m_db->connection());
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }

    // The row's process as one that has ended: this process id, started at another time
    // (the id was reused).
    void ownerEnded() { sql("UPDATE \"tabFileOperation\" SET \"OwnerStart\" = \"OwnerStart\" + 1"); }

    // Closes and opens the catalogue as every program does; gives "LongName|DiskVolume|Title"
    // of the records and the number of operations still written down.
    QStringList reopen(int* pending = nullptr)
    {
        m_db->close();
        m_db = Database::open(m_path);
        QSqlQuery query(m_db->connection());
        query.exec("SELECT \"LongName\", \"DiskVolume\", \"Title\" FROM \"tabData\"");
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + "|" + query.value(1).toString() + "|" + query.value(2).toString();
        QSqlQuery journal(m_db->connection());
        journal.exec("SELECT COUNT(*) FROM \"tabFileOperation\"");
        if (pending)
            *pending = journal.next() ? journal.value(0).toInt() : -1;
        return rows;
    }

    QString m_folder;
    QString m_old;
    QString m_new;
    qint64 m_key = 0;
};

struct SettleCase
{
    const char* name;
    FileOperationKind kind;
    // What the command had done when it was killed (the files, run in the test).
    std::function<void(const QString& oldPath, const QString& newPath)> done;
    const char* recordNames; // "old", "new" or "" for no record
    const char* volume;
    bool oldStays;
    bool newStays;
    int pendingAfter = 0; // rows that wait for a later opening
};

void PrintTo(const SettleCase& settleCase, std::ostream* out)
{
    *out << settleCase.name;
}

void renameFile(const QString& from, const QString& to)
{
    ASSERT_TRUE(QFile::rename(from, to));
}

const SettleCase kSettleCases[] = {
    { "MoveNotBegun", FileOperationKind::Move, [](const QString&, const QString&) {}, "old", "OLDVOL", true, false },
    { "MoveRenamed", FileOperationKind::Move, [](const QString& o, const QString& n) { renameFile(o, n); }, "new",
        "NEWVOL", false, true },
    // Across file systems the copy is whole at the target before the original goes: the
    // move is finished, the original removed.
    { "MoveCopiedOriginalStill", FileOperationKind::Move,
        [](const QString& o, const QString& n) { ASSERT_TRUE(QFile::copy(o, n)); }, "new", "NEWVOL", false, true },
    { "MoveCopiedOriginalGone", FileOperationKind::Move,
        [](const QString& o, const QString& n) {
            ASSERT_TRUE(QFile::copy(o, n));
            ASSERT_TRUE(QFile::remove(o));
        },
        "new", "NEWVOL", false, true },
    // A file of that name that is not the whole file never counts.
    { "MoveTargetShort", FileOperationKind::Move,
        [](const QString&, const QString& n) { writeFile(n, kBytes.left(10)); }, "old", "OLDVOL", true, true },
    { "MoveTargetOtherBytes", FileOperationKind::Move,
        [](const QString&, const QString& n) { writeFile(n, QByteArray(kBytes.size(), 'x')); }, "old", "OLDVOL", true,
        true },
    { "RenameNotBegun", FileOperationKind::Rename, [](const QString&, const QString&) {}, "old", "OLDVOL", true,
        false },
    { "RenameDone", FileOperationKind::Rename, [](const QString& o, const QString& n) { renameFile(o, n); }, "new",
        "OLDVOL", false, true },
    // Two names of one file (a hard link; another letter case on FAT): nothing is removed.
    { "RenameToAnotherNameOfTheFile", FileOperationKind::Rename,
        [](const QString& o, const QString& n) { ASSERT_EQ(::link(QFile::encodeName(o), QFile::encodeName(n)), 0); },
        "new", "OLDVOL", true, true },
    { "DeleteNotBegun", FileOperationKind::Delete, [](const QString&, const QString&) {}, "old", "OLDVOL", true,
        false },
    { "DeleteDone", FileOperationKind::Delete, [](const QString& o, const QString&) { ASSERT_TRUE(QFile::remove(o)); },
        "", "", false, false },
    // Whole at neither place (the disk it went to is not plugged in): nothing can be
    // told yet, and the row waits.
    { "MoveWholeNowhere", FileOperationKind::Move,
        [](const QString& o, const QString& n) {
            writeFile(n, kBytes.left(10));
            ASSERT_TRUE(QFile::remove(o));
        },
        "old", "OLDVOL", false, true, 1 },
    // A folder that is not there (a volume not mounted) is no sign the file is gone.
    { "DeleteFolderNotThere", FileOperationKind::Delete,
        [](const QString& o, const QString&) { ASSERT_TRUE(QDir(QFileInfo(o).path()).removeRecursively()); }, "old",
        "OLDVOL", false, false, 1 },
    { "CopyDone", FileOperationKind::Copy, [](const QString& o, const QString& n) { ASSERT_TRUE(QFile::copy(o, n)); },
        "old", "OLDVOL", true, true },
};

class SettleTest : public FileOperationJournal, public ::testing::WithParamInterface<SettleCase>
{
};

TEST_P(SettleTest, TheRecordOfAKilledCommandNamesWhereTheWholeFileIs)
{
    const SettleCase& c = GetParam();
    const QString newPath = c.kind == FileOperationKind::Delete ? QString() : m_new;
    begin(c.kind, newPath);
    c.done(m_old, m_new);
    ownerEnded();

    int pending = -1;
    const QStringList rows = reopen(&pending);

    const QString named = QString(c.recordNames) == "old" ? m_old : m_new;
    if (QString(c.recordNames).isEmpty())
        EXPECT_EQ(rows, QStringList());
    else
        EXPECT_EQ(rows, QStringList { named + "|" + c.volume + "|Kept" });
    EXPECT_EQ(pending, c.pendingAfter);
    EXPECT_EQ(QFileInfo::exists(m_old), c.oldStays);
    EXPECT_EQ(QFileInfo::exists(m_new), c.newStays);
    if (!QString(c.recordNames).isEmpty() && c.pendingAfter == 0) {
        EXPECT_EQ(readFile(named), kBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettleTest, ::testing::ValuesIn(kSettleCases),
    [](const ::testing::TestParamInfo<SettleCase>& settleCase) { return std::string(settleCase.param.name); });

// The window and sonduvex-cli may have one catalogue open at once: what a running
// program is doing is its own to finish.
TEST_F(FileOperationJournal, ARunningProgramsOperationIsNotSettled)
{
    begin(FileOperationKind::Rename, m_new);
    renameFile(m_old, m_new);

    int pending = -1;
    EXPECT_EQ(reopen(&pending), QStringList { m_old + "|OLDVOL|Kept" });
    EXPECT_EQ(pending, 1);
    EXPECT_TRUE(QFileInfo::exists(m_new));
}

// A server catalogue is shared by several machines: only the machine whose process
// wrote a row can tell whether that process still runs, and the row's paths are its
// own mount points. Another machine's rows, and rows of another boot that name no
// machine, wait for their own machine; this machine's rows of an earlier boot are
// settled.
TEST_F(FileOperationJournal, OnAServerOnlyThisMachinesOperationsAreSettled)
{
    if (!sdx::test::serverCatalogueRun())
        GTEST_SKIP() << "a catalogue file is settled by whichever machine opens it";
    const QString machine = currentMachineId();
    ASSERT_FALSE(machine.isEmpty());
    const struct
    {
        const char* name;
        QString ownerBoot;
        bool settled;
    } cases[] = {
        { "another machine", QStringLiteral("0123456789abcdef0123456789abcdef:") + currentBootId(), false },
        { "no machine, another boot", QStringLiteral("an-earlier-boot"), false },
        { "no machine, this boot", currentBootId(), true },
        { "this machine, an earlier boot", machine + QStringLiteral(":an-earlier-boot"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = m_old;
        begin(FileOperationKind::Rename, m_new);
        renameFile(m_old, m_new);
        ownerEnded();
        QSqlQuery query(m_db->connection());
        query.prepare(QStringLiteral("UPDATE \"tabFileOperation\" SET \"OwnerBoot\" = ?"));
        query.addBindValue(c.ownerBoot);
        ASSERT_TRUE(query.exec());

        int pending = -1;
        EXPECT_EQ(reopen(&pending), QStringList { (c.settled ? m_new : m_old) + "|OLDVOL|Kept" });
        EXPECT_EQ(pending, c.settled ? 0 : 1);
        // Back to where the next case begins.
        sql(QStringLiteral("DELETE FROM \"tabFileOperation\""));
        if (c.settled)
            sql(QStringLiteral("UPDATE \"tabData\" SET \"LongName\" = '%1'").arg(from));
        renameFile(m_new, m_old);
    }
}

// A record that another program changed after the kill is no longer the one the
// operation was about, and stays as it is.
TEST_F(FileOperationJournal, ARecordChangedMeanwhileIsLeftAsItIs)
{
    begin(FileOperationKind::Move, m_new);
    renameFile(m_old, m_new);
    ownerEnded();
    sql(QStringLiteral("UPDATE \"tabData\" SET \"LongName\" = '%1/Elsewhere.mid'").arg(m_folder));

    int pending = -1;
    EXPECT_EQ(reopen(&pending), QStringList { m_folder + "/Elsewhere.mid|OLDVOL|Kept" });
    EXPECT_EQ(pending, 0);
}

// A catalogue that already names the new place for another record keeps this record as
// it was (as when the store refuses right after a move), and the operation is done.
TEST_F(FileOperationJournal, ANewPlaceTheCatalogueNamesAlreadyKeepsTheRecord)
{
    {
        auto set = open();
        set->addNew();
        set->setValue("LongName", m_new);
        set->setValue("DiskVolume", "OLDVOL");
        set->update();
    }
    begin(FileOperationKind::Rename, m_new);
    renameFile(m_old, m_new);
    ownerEnded();

    int pending = -1;
    const QStringList rows = reopen(&pending);
    EXPECT_TRUE(rows.contains(m_old + "|OLDVOL|Kept")) << rows.join(", ").toStdString();
    EXPECT_EQ(pending, 0);
}

TEST_F(FileOperationJournal, ACatalogueWithoutTheTableGetsItOnOpening)
{
    SDX_SKIP_ON_SERVER("a server catalogue has the table from its making");
    sql("DROP TABLE tabFileOperation");
    int pending = -1;
    reopen(&pending);
    EXPECT_EQ(pending, 0);
    EXPECT_GT(begin(FileOperationKind::Copy, m_new), 0);
}

TEST_F(FileOperationJournal, OpeningRemovesTheTemporaryCopiesOfAKilledCopyOnly)
{
    const QString target = QDir(m_dir.path()).canonicalPath() + "/backup";
    ASSERT_TRUE(QDir().mkpath(target));
    const OwnerProcess self = OwnerProcess::self();
    const QString ended = QStringLiteral(".sdx-copy-%1-%2-aB3dE9").arg(self.pid).arg(self.startTicks + 1);
    const QString running = QStringLiteral(".sdx-copy-%1-%2-Zz0011").arg(self.pid).arg(self.startTicks);
    for (const QString& name : { ended, running, QStringLiteral(".sdx-copy-Q1w2E3"), QStringLiteral("Song.mid") })
        writeFile(target + "/" + name, "partial");
    begin(FileOperationKind::Copy, target + "/Old.mid");
    ownerEnded();

    reopen();

    QStringList left = QDir(target).entryList(QDir::Files | QDir::Hidden);
    QStringList kept { ".sdx-copy-Q1w2E3", running, "Song.mid" };
    left.sort();
    kept.sort();
    EXPECT_EQ(left.join(", ").toStdString(), kept.join(", ").toStdString());
}

TEST(LeftoverCopies, OnlyTheCopiesOfEndedProcessesAreRemoved)
{
    QTemporaryDir dir;
    const OwnerProcess self = OwnerProcess::self();
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const struct
    {
        QString name;
        bool removed;
    } cases[] = {
        { QStringLiteral(".sdx-copy-%1-%2-abcdef").arg(self.pid).arg(self.startTicks), false },
        { QStringLiteral(".sdx-copy-%1-%2-abcdef").arg(self.pid).arg(self.startTicks + 7), true },
        { QStringLiteral(".sdx-copy-%1-123-abcdef").arg(child), true },
        { QStringLiteral(".sdx-copy-abcdef"), false }, // an older version's: no owner to ask
        { QStringLiteral(".sdx-copy-%1-%2-abc").arg(child).arg(1), false },
        { QStringLiteral("sdx-copy-%1-123-abcdef").arg(child), false },
    };
    for (const auto& c : cases)
        writeFile(dir.path() + "/" + c.name, "x");

    int expected = 0;
    for (const auto& c : cases)
        expected += c.removed;
    EXPECT_EQ(removeLeftoverCopies(dir.path()), expected);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.path() + "/" + c.name), !c.removed) << c.name.toStdString();
    EXPECT_EQ(removeLeftoverCopies(dir.path() + "/missing"), 0);
}

TEST(OwnerProcess, RunsOnlyWhileThatVeryProcessRuns)
{
    const OwnerProcess self = OwnerProcess::self();
    ASSERT_GT(self.startTicks, 0);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Ended but not yet reaped: a zombie writes nothing more.
    siginfo_t info {};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const qint64 zombieStart = processStartTicks(child);
    const OwnerProcess zombie { child, zombieStart, self.bootId };
    const bool zombieRuns = zombie.stillRuns();
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    EXPECT_TRUE(self.stillRuns());
    EXPECT_TRUE((OwnerProcess { self.pid, self.startTicks, QString() }.stillRuns()));
    EXPECT_FALSE((OwnerProcess { self.pid, self.startTicks + 1, self.bootId }.stillRuns()));
    if (!self.bootId.isEmpty()) {
        EXPECT_FALSE((OwnerProcess { self.pid, self.startTicks, "an-earlier-boot" }.stillRuns()));
    }
    EXPECT_FALSE(zombieRuns);
    EXPECT_FALSE((OwnerProcess { child, zombieStart, self.bootId }.stillRuns()));
    EXPECT_FALSE((OwnerProcess { 0, 0, QString() }.stillRuns()));
}

} // namespace
