#include "CatalogueFixture.h"

#include "catalogue/WalCheckpointer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

using namespace sdx::catalogue;

namespace {

// Frames written per added record are three or four pages (row, index, sequence);
// each frame is a page plus its 24-byte header.
constexpr qint64 kFrameBytes = 4096 + 24;

class WalCheckpoint : public sdx::test::CatalogueFixture
{
protected:
    QString walPath() const { return m_path + QStringLiteral("-wal"); }

    static void addFile(Recordset& set, int i)
    {
        set.addNew();
        set.setValue(QStringLiteral("LongName"), QStringLiteral("/midi/wal/%1.mid").arg(i));
        set.setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
        set.setValue(QStringLiteral("Title"), QStringLiteral("Song %1").arg(i));
        set.update();
    }

    static int countIn(const std::shared_ptr<Database>& db)
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM tabData")) && query.next());
        return query.value(0).toInt();
    }

    static QString integrityOf(const std::shared_ptr<Database>& db)
    {
        QSqlQuery query(db->connection());
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
        return query.value(0).toString();
    }
};

// Records added one by one are copied into the file while the writer goes on, and the
// WAL is started over instead of growing with every record.
TEST_F(WalCheckpoint, TheWalStaysBoundedAndTheFileTakesTheRecordsIn)
{
    const qint64 emptySize = QFileInfo(m_path).size();
    auto set = open();
    constexpr int kRecords = 5000; // about four times the frames of the bound
    qint64 largestWal = 0;
    for (int i = 0; i < kRecords; ++i) {
        addFile(*set, i);
        if (i % 50 == 0)
            largestWal = std::max(largestWal, QFileInfo(walPath()).size());
    }
    // Past the bound the writer copies what the thread has not (the frames of one
    // commit may pass it).
    EXPECT_LE(largestWal, (WalCheckpointer::kForegroundFrames + 10) * kFrameBytes + 32);
    // The file itself holds the records (copied by a checkpoint, not only in the WAL).
    EXPECT_GT(QFileInfo(m_path).size(), emptySize + 100 * 4096);

    auto reader = Database::open(m_path);
    EXPECT_EQ(countIn(reader), kRecords);
    EXPECT_EQ(integrityOf(reader), QStringLiteral("ok"));
}

// Closing while checkpoints are under way waits for them: the file is whole, holds
// every record, and the WAL is taken back into it as on every close.
TEST_F(WalCheckpoint, CloseRightAfterManyAddsKeepsEverything)
{
    auto set = open();
    constexpr int kRecords = 2000;
    for (int i = 0; i < kRecords; ++i)
        addFile(*set, i);
    set.reset();
    m_db->close();
    EXPECT_FALSE(QFileInfo::exists(walPath()));
    m_db.reset();

    auto db = Database::open(m_path);
    EXPECT_EQ(countIn(db), kRecords);
    EXPECT_EQ(integrityOf(db), QStringLiteral("ok"));
}

// A writer killed while its checkpoint thread is at work loses no record whose update
// had returned, and leaves a sound file.
TEST_F(WalCheckpoint, AKillDuringCheckpointsLosesNothingStored)
{
    m_db->close();
    m_db.reset();

    QProcess writer;
    writer.start(QStringLiteral(SDX_CRASH_WRITER), { m_path });
    ASSERT_TRUE(writer.waitForStarted(5000));
    // Enough records for several checkpoints of the thread.
    constexpr int kReported = 2500;
    QStringList reported;
    QByteArray pending;
    const auto takeLines = [&] {
        pending += writer.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            reported << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    };
    while (reported.size() < kReported) {
        ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
        takeLines();
    }
    writer.kill(); // SIGKILL
    ASSERT_TRUE(writer.waitForFinished(5000));
    takeLines();

    auto db = Database::open(m_path);
    EXPECT_EQ(integrityOf(db), QStringLiteral("ok"));
    auto set = Recordset::open(db, QStringLiteral("tabData"));
    QSet<QString> stored;
    while (!set->eof()) {
        stored.insert(set->value(QStringLiteral("LongName")).toString());
        set->moveNext();
    }
    int missing = 0;
    for (const QString& path : reported)
        missing += stored.contains(path) ? 0 : 1;
    EXPECT_EQ(missing, 0);
}

} // namespace
