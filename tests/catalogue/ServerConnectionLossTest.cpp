#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// A cluster of this test alone (scripts/pg-test-server.sh), so that stopping its server
// disturbs no other test.
class ServerConnectionLoss : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_state.isValid());
        ASSERT_EQ(script(QStringLiteral("start")), 0);
        QFile socket(m_state.filePath(QStringLiteral("socket")));
        if (!socket.open(QIODevice::ReadOnly)) {
            QFile reason(m_state.filePath(QStringLiteral("unavailable")));
            reason.open(QIODevice::ReadOnly);
            GTEST_SKIP() << reason.readAll().toStdString();
        }
        m_socket = QString::fromUtf8(socket.readAll()).trimmed();
        m_location = QStringLiteral("postgresql:///postgres?host=%1&user=sdx").arg(m_socket);
        ASSERT_TRUE(Database::createIfMissing(m_location));
    }

    void TearDown() override { script(QStringLiteral("stop")); }

    int script(const QString& action)
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QStringLiteral(SDX_SOURCE_DIR "/scripts/pg-test-server.sh"), { action, m_state.path() });
        if (!run.waitForFinished(120000))
            return -1;
        return run.exitCode();
    }

    QString storedTitles()
    {
        auto set = Recordset::open(Database::open(m_location), QStringLiteral("tabData"));
        QStringList titles;
        for (; !set->eof(); set->moveNext())
            titles << set->value(QStringLiteral("Title")).toString();
        return titles.join(QLatin1Char(','));
    }

    QTemporaryDir m_state;
    QString m_socket;
    QString m_location;
};

// The server stopped and started again in the middle of an edit: the save that found it
// gone says so and stores nothing; the next one, after it is back, reconnects and is stored.
TEST_F(ServerConnectionLoss, AnEditGoesOnAfterTheServerIsBack)
{
    auto set = Recordset::open(Database::open(m_location), QStringLiteral("tabData"));
    for (const char* title : { "one", "two" }) {
        set->addNew();
        set->setValue(QStringLiteral("Title"), QString::fromLatin1(title));
        set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/%1.mid").arg(QString::fromLatin1(title)));
        set->update();
    }
    set->moveFirst();
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("one edited"));

    ASSERT_EQ(script(QStringLiteral("halt")), 0);
    try {
        set->update();
        ADD_FAILURE() << "a save without a server was taken";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("The connection to the catalogue server was lost: ")))
            << error.description().toStdString();
    }
    // The window stays usable: still editing, the typed value kept.
    EXPECT_EQ(set->editMode(), dbEditInProgress);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("one edited"));

    ASSERT_EQ(script(QStringLiteral("resume")), 0);
    set->update();
    set->moveNext();
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("two"));
    set->addNew();
    set->setValue(QStringLiteral("Title"), QStringLiteral("three"));
    set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/three.mid"));
    set->update();
    EXPECT_EQ(storedTitles(), QStringLiteral("one edited,two,three"));
}

// An unreachable server at opening gives the server's own words (for the opening's
// Retry / Abort), and a later opening finds it again.
TEST_F(ServerConnectionLoss, OpeningWithoutTheServerSaysWhyAndALaterOneWorks)
{
    ASSERT_EQ(script(QStringLiteral("halt")), 0);
    try {
        Database::open(m_location);
        ADD_FAILURE() << "opened without a server";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().startsWith(
            QStringLiteral("Could not connect to the catalogue server '%1': ").arg(m_location)))
            << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(QStringLiteral("No such file or directory")))
            << error.description().toStdString();
    }
    ASSERT_EQ(script(QStringLiteral("resume")), 0);
    EXPECT_NO_THROW(Database::open(m_location));
}

} // namespace
