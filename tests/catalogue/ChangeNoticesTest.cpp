#include "catalogue/ChangeNotices.h"
#include "catalogue/Database.h"
#include "catalogue/PostgresSchema.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "support/GuiWait.h"
#include "support/TempCatalogue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;
using test::waitUntil;

namespace {

// Up to this long for what another process or the server does.
constexpr int kPatienceMs = 20000;

// A server catalogue with one record, listened to by this process; other clients are
// processes of their own (ServerChangeChild.cpp).
class ChangeNoticesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&m_notices, &ChangeNotices::recordsChangedElsewhere, [this] { ++m_told; });
        if (!m_server.available())
            GTEST_SKIP() << m_server.reason().toStdString();
        ASSERT_TRUE(Database::createIfMissing(m_server.location()));
        m_db = Database::open(m_server.location());
        addRecord(QStringLiteral("original"));
    }

    void addRecord(const QString& title) const
    {
        static int serial = 0;
        auto set = Recordset::open(m_db, QStringLiteral("tabData"));
        set->addNew();
        set->setValue(QStringLiteral("Title"), title);
        set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/song%1.mid").arg(++serial));
        set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
        set->update();
    }

    // Listens, and waits until the connection does.
    void listen()
    {
        m_notices.watch(m_server.location());
        ASSERT_TRUE(waitUntil([&] { return m_notices.listening(); }, kPatienceMs));
    }

    // Runs the other client to its end: what it said.
    QString elsewhere(const QStringList& args) const
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(SDX_SERVER_CHANGE_CHILD), QStringList { m_server.location() } + args);
        if (!child.waitForFinished(kPatienceMs))
            return QStringLiteral("<still running>");
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    int triggers() const
    {
        return m_server
            .value(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = '%1'").arg(kRecordsChangedTrigger))
            .toInt();
    }

    test::TempServerDatabase m_server;
    std::shared_ptr<Database> m_db;
    ChangeNotices m_notices;
    int m_told = 0; // recordsChangedElsewhere() so far
};

// Our own writes come back as notices too (the trigger cannot tell); they are passed
// over, whichever of this process's connections wrote, also one made again since.
TEST_F(ChangeNoticesTest, TellsAnotherProcesssCommitButNotThisProcesssOwn)
{
    listen();
    auto set = Recordset::open(m_db, QStringLiteral("tabData"));
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("here"));
    set->update();
    ASSERT_TRUE(waitUntil([&] { return m_notices.passedOver() >= 1; }, kPatienceMs));
    EXPECT_EQ(m_told, 0);

    // The writer's connection dropped and made again carries the mark as before.
    m_server.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                    "current_database() AND pid <> pg_backend_pid() AND query NOT LIKE 'LISTEN%'"));
    try {
        addRecord(QStringLiteral("after the reconnect"));
    } catch (const AppError&) {
        addRecord(QStringLiteral("after the reconnect")); // the first statement found it gone
    }
    ASSERT_TRUE(waitUntil([&] { return m_notices.passedOver() >= 2; }, kPatienceMs));
    EXPECT_EQ(m_told, 0);

    EXPECT_EQ(
        elsewhere({ QStringLiteral("edit"), QStringLiteral("here"), QStringLiteral("there") }), QStringLiteral("done"));
    EXPECT_TRUE(waitUntil([&] { return m_told == 1; }, kPatienceMs));
    EXPECT_EQ(m_notices.passedOver(), 2);
}

// A scan elsewhere commits every batch: the window hears of them a few times a second
// at most.
TEST_F(ChangeNoticesTest, FoldsABurstOfCommitsIntoAFewSignalsASecond)
{
    listen();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(
        elsewhere({ QStringLiteral("add"), QStringLiteral("burst"), QStringLiteral("150") }), QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return m_told >= 1; }, kPatienceMs));
    const qint64 span = clock.elapsed();
    EXPECT_LE(m_told, span / ChangeNotices::kQuietMs + 1) << m_told << " signals in " << span << " ms";
}

// The first notice is told at once, one in the quiet time after it once that is over:
// the last commit of a burst is never left untold.
TEST_F(ChangeNoticesTest, TellsANoticeThatCameInTheQuietTimeAfterIt)
{
    listen();
    EXPECT_EQ(elsewhere({ QStringLiteral("edit"), QStringLiteral("original"), QStringLiteral("first") }),
        QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return m_told == 1; }, kPatienceMs));
    EXPECT_EQ(elsewhere({ QStringLiteral("edit"), QStringLiteral("first"), QStringLiteral("second") }),
        QStringLiteral("done"));
    EXPECT_TRUE(waitUntil([&] { return m_told == 2; }, kPatienceMs));
}

// A connection the server drops is made again; what went by meanwhile is told once.
TEST_F(ChangeNoticesTest, ListensAgainAfterTheServerDroppedTheConnection)
{
    listen();
    m_server.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                    "current_database() AND query LIKE 'LISTEN%'"));
    ASSERT_TRUE(waitUntil([&] { return !m_notices.listening(); }, kPatienceMs));
    EXPECT_EQ(elsewhere({ QStringLiteral("edit"), QStringLiteral("original"), QStringLiteral("unheard") }),
        QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return m_notices.listening(); }, kPatienceMs));
    EXPECT_TRUE(waitUntil([&] { return m_told == 1; }, kPatienceMs)) << "the change missed was not told";

    const int before = m_told;
    EXPECT_EQ(elsewhere({ QStringLiteral("delete"), QStringLiteral("unheard") }), QStringLiteral("done"));
    EXPECT_TRUE(waitUntil([&] { return m_told > before; }, kPatienceMs));
}

// A catalogue made before the notices existed has no trigger: the first client that
// listens and may change the schema adds it, and every writer then tells, even one
// that knows nothing of it (this process's own writes are told apart from it).
TEST_F(ChangeNoticesTest, ACatalogueMadeWithoutTheNoticesGetsThemWhenListenedTo)
{
    ASSERT_EQ(triggers(), 1);
    m_server.execute(QStringLiteral("DROP TRIGGER \"%1\" ON \"tabData\"; DROP FUNCTION sdx_notify_records()")
                         .arg(kRecordsChangedTrigger));
    ASSERT_EQ(triggers(), 0);
    // It still opens and stores as before.
    addRecord(QStringLiteral("old catalogue"));

    listen();
    EXPECT_EQ(triggers(), 1);
    EXPECT_EQ(elsewhere({ QStringLiteral("delete"), QStringLiteral("old catalogue") }), QStringLiteral("done"));
    EXPECT_TRUE(waitUntil([&] { return m_told == 1; }, kPatienceMs));
    // Creating it again changes nothing and keeps the one trigger.
    EXPECT_FALSE(Database::createIfMissing(m_server.location()));
    EXPECT_EQ(triggers(), 1);
}

// A file has no notices: nothing listens, nothing is told.
TEST(ChangeNoticesFile, ListensToNothingForACatalogueFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Sonduvex.mdb"));
    Database::createEmpty(file);
    ChangeNotices notices;
    int changes = 0;
    QObject::connect(&notices, &ChangeNotices::listeningChanged, [&] { ++changes; });
    notices.watch(file);
    QCoreApplication::processEvents();
    EXPECT_FALSE(notices.listening());
    EXPECT_EQ(changes, 0);
}

} // namespace
