#include "CatalogueFixture.h"

#include <QProcess>
#include <QSet>

using namespace sdx::catalogue;

namespace {

class CrashSafety : public sdx::test::CatalogueFixture
{
};

// A writer killed with SIGKILL in the middle of its work loses no record whose Update
// had returned.
TEST_F(CrashSafety, EveryStoredRecordSurvivesAKill)
{
    m_db->close();
    m_db.reset();

    QProcess writer;
    writer.start(QStringLiteral(SDX_CRASH_WRITER), { m_path });
    ASSERT_TRUE(writer.waitForStarted(5000));
    QStringList reported;
    QByteArray pending;
    while (reported.size() < 300) {
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
        pending += writer.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            reported << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    writer.kill(); // SIGKILL
    ASSERT_TRUE(writer.waitForFinished(5000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    // Lines that reached the pipe before the kill count too; a torn last line does not.
    pending += writer.readAllStandardOutput();
    while (pending.contains('\n')) {
        const qsizetype end = pending.indexOf('\n');
        reported << QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
    }

    auto db = Database::open(m_path);
    auto set = Recordset::open(db, QStringLiteral("tabData"));
    QSet<QString> stored;
    while (!set->eof()) {
        stored.insert(set->value(QStringLiteral("LongName")).toString());
        set->moveNext();
    }
    for (const QString& path : reported)
        EXPECT_TRUE(stored.contains(path)) << path.toStdString();
    EXPECT_GE(stored.size(), reported.size());
}

} // namespace
