// A scan's batch whose commit the catalogue file refuses: nothing of it is stored, none
// of its files is reported added, and the scanning record set holds exactly the records
// that are stored (no key of a row that was rolled back).
#include "QtPrinters.h"
#include "ScanTestTree.h"
#include "TestMounts.h"
#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/Globals.h"
#include "scan/ScanPipeline.h"
#include "support/ScriptedToolkit.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace sdx::scan {
namespace {

using catalogue::Database;
using catalogue::Recordset;
using maintenance::AddOutcome;
using test::ScanTestTree;
using test::ScriptedToolkit;

struct Case
{
    const char* name;
    int workers;
    int refusedFile; // the file whose batch (of four) fails at its commit
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class FileScanCommitTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        resetGlobals();
        gsDiskVolume = QStringLiteral("DISK");
        m_file = m_dir.filePath(QStringLiteral("Sonduvex.mdb"));
        Database::createEmpty(m_file);
    }
    void TearDown() override { resetGlobals(); }

    QTemporaryDir m_dir;
    QString m_file;
    ScanTestTree m_tree;
};

std::vector<catalogue::Bookmark> storedKeys(const std::shared_ptr<Database>& db)
{
    QSqlQuery query(db->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"RecordKey\" FROM \"tabData\" ORDER BY \"RecordKey\"")));
    std::vector<catalogue::Bookmark> keys;
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    return keys;
}

TEST_P(FileScanCommitTest, ABatchWhoseCommitFailsLeavesNoKeyInTheSetAndNoFileReportedAdded)
{
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QStringLiteral("%1/song%2.mid").arg(i < 6 ? "a" : "b").arg(i);
        m_tree.file(names.last(), test::smallMidiFileWithNote(0x30 + i));
    }
    const auto db = Database::open(m_file);
    // The store checks a deferred foreign key only at the commit: a row that names no
    // parent, written for the refused file, makes its batch's commit fail.
    for (const QString& sql :
        { QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("CREATE TABLE tabParent (Id INTEGER PRIMARY KEY)"),
            QStringLiteral("CREATE TABLE tabLate (Id INTEGER REFERENCES tabParent (Id) DEFERRABLE INITIALLY DEFERRED)"),
            QStringLiteral("CREATE TRIGGER refuseLate AFTER INSERT ON tabData WHEN NEW.LongName LIKE '%song%1.mid' "
                           "BEGIN INSERT INTO tabLate VALUES (NEW.RecordKey); END")
                .arg(GetParam().refusedFile) }) {
        QSqlQuery query(db->connection());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    ScriptedToolkit toolkit;
    for (int i = 0; i < 4; ++i)
        toolkit.answerBox(answer::Ok);
    const std::unique_ptr<Recordset> set = Recordset::open(db, QStringLiteral("tabData"));
    QStringList outcomes;
    {
        ScanPipeline pipeline([&set] { return set.get(); }, GetParam().workers, 4);
        pipeline.setOutcome([&](const QString& path, AddOutcome outcome) {
            outcomes << (outcome == AddOutcome::Added ? QStringLiteral("A ") : QStringLiteral("F "))
                    + path.mid(m_tree.root().size() + 1);
        });
        for (const QString& name : names)
            pipeline.add(m_tree.path(name));
        pipeline.finish();
    }

    const int failedBatch = GetParam().refusedFile / 4;
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << (i / 4 == failedBatch ? QStringLiteral("F ") : QStringLiteral("A ")) + names[i];
    EXPECT_EQ(outcomes, expected);
    const std::vector<catalogue::Bookmark> stored = storedKeys(db);
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(outcomes.filter(QStringLiteral("A ")).size()));
    EXPECT_EQ(set->keys(), stored);
    EXPECT_EQ(set->recordCount(), static_cast<int>(stored.size()));
    // Every record of the set can be read: none of them is a rolled-back row.
    for (const catalogue::Bookmark key : set->keys()) {
        set->setBookmark(key);
        EXPECT_TRUE(set->value(QStringLiteral("LongName")).toString().endsWith(QStringLiteral(".mid")));
    }
    // The failure is told once, as the store's own.
    ASSERT_EQ(toolkit.boxTexts().size(), 1) << toolkit.boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(toolkit.boxTexts()[0].contains(QStringLiteral("FOREIGN KEY"))) << toolkit.boxTexts()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Batches, FileScanCommitTest,
    ::testing::Values(Case { "OneWorkerMiddleBatch", 1, 5 }, Case { "TwoWorkersMiddleBatch", 2, 5 },
        Case { "TwoWorkersLastBatch", 2, 9 }),
    [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// Fills the folder's file system to the last byte.
bool fillUp(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> zeros(64 << 10, 0);
    for (std::size_t chunk = zeros.size(); chunk > 0; chunk /= 2) {
        while (::write(fd, zeros.data(), chunk) == static_cast<ssize_t>(chunk)) { }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// The catalogue on a disk that is full: the write-ahead log cannot grow, so the batch's
// commit fails; the failure is told once, naming the catalogue, and the set holds
// nothing that is not stored.
TEST(FileScanFullDiskTest, ABatchThatDoesNotFitLeavesNoKeyInTheSet)
{
    resetGlobals();
    gsDiskVolume = QStringLiteral("DISK");
    QTemporaryDir dir;
    test::TestMounts mounts;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    if (!mounts.mount({ "-t", "tmpfs", "-o", "size=2m", "tmpfs" }, disk))
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const QString file = disk + QStringLiteral("/Sonduvex.mdb");
    Database::createEmpty(file);
    ScanTestTree tree;
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        names << QStringLiteral("a/song%1.mid").arg(i);
        tree.file(names.last(), test::smallMidiFileWithNote(0x30 + i));
    }
    ScriptedToolkit toolkit;
    for (int i = 0; i < 4; ++i)
        toolkit.answerBox(answer::Ok);
    QStringList outcomes;
    std::vector<catalogue::Bookmark> setKeys;
    std::vector<catalogue::Bookmark> stored;
    {
        const auto db = Database::open(file);
        const std::unique_ptr<Recordset> set = Recordset::open(db, QStringLiteral("tabData"));
        // What opening wrote goes into the file first, so that the next commit must grow
        // the log on a disk without room.
        QSqlQuery checkpoint(db->connection());
        ASSERT_TRUE(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        checkpoint.finish();
        ASSERT_TRUE(fillUp(disk + QStringLiteral("/filler")));
        {
            ScanPipeline pipeline([&set] { return set.get(); }, 2, 4);
            pipeline.setOutcome([&](const QString& path, AddOutcome outcome) {
                outcomes << (outcome == AddOutcome::Added ? QStringLiteral("A ") : QStringLiteral("F "))
                        + path.mid(tree.root().size() + 1);
            });
            for (const QString& name : names)
                pipeline.add(tree.path(name));
            pipeline.finish();
        }
        QFile::remove(disk + QStringLiteral("/filler"));
        setKeys = set->keys();
        stored = storedKeys(db);
    }
    EXPECT_EQ(outcomes, (QStringList { "F a/song0.mid", "F a/song1.mid", "F a/song2.mid", "F a/song3.mid" }));
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(setKeys, stored);
    ASSERT_EQ(toolkit.boxTexts().size(), 1) << toolkit.boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(toolkit.boxTexts()[0].contains(file)) << toolkit.boxTexts()[0].toStdString();
    resetGlobals();
}

} // namespace
} // namespace sdx::scan
