#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "support/TempCatalogue.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

// Two clients of one server catalogue, the second a process of its own
// (ServerEditChild.cpp), both showing the same record.
class ServerConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.available())
            GTEST_SKIP() << m_server.reason().toStdString();
        ASSERT_TRUE(Database::createIfMissing(m_server.location()));
        m_db = Database::open(m_server.location());
        auto set = Recordset::open(m_db, QStringLiteral("tabData"));
        set->addNew();
        set->setValue(QStringLiteral("Title"), QStringLiteral("original"));
        set->setValue(QStringLiteral("LongName"), QStringLiteral("/midi/song.mid"));
        set->setValue(QStringLiteral("DiskVolume"), QStringLiteral("MIDI"));
        set->update();
    }

    void TearDown() override
    {
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished();
        }
    }

    // Starts the child with its new title and waits until it has read the record.
    void startChild(const QString& title)
    {
        m_child.start(QStringLiteral(SDX_SERVER_EDIT_CHILD), { m_server.location(), title });
        ASSERT_TRUE(m_child.waitForStarted());
        ASSERT_EQ(nextLine(), QStringLiteral("read"));
    }

    // Lets the child save and gives what it said: the save's outcome, then what it shows.
    QStringList childSaves()
    {
        m_child.write("\n");
        m_child.closeWriteChannel();
        EXPECT_TRUE(m_child.waitForFinished(60000));
        return QString::fromUtf8(m_child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString nextLine()
    {
        while (!m_child.canReadLine()) {
            if (!m_child.waitForReadyRead(60000))
                return QStringLiteral("<no line: %1>").arg(QString::fromUtf8(m_child.readAllStandardError()));
        }
        return QString::fromUtf8(m_child.readLine()).trimmed();
    }

    QString storedTitle() const
    {
        auto set = Recordset::open(Database::open(m_server.location()), QStringLiteral("tabData"));
        return set->eof() ? QStringLiteral("<none>") : set->value(QStringLiteral("Title")).toString();
    }

    test::TempServerDatabase m_server;
    std::shared_ptr<Database> m_db;
    QProcess m_child;
};

TEST_F(ServerConcurrency, ASecondSaveOfARecordChangedElsewhereIsRefusedAndShowsItAfresh)
{
    startChild(QStringLiteral("child"));
    auto set = Recordset::open(m_db, QStringLiteral("tabData"));
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("parent"));
    set->update();

    const QStringList said = childSaves();
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("refused 3197 The record was changed by another user")))
        << said[0].toStdString();
    EXPECT_EQ(said[1], QStringLiteral("shown parent"));
    EXPECT_EQ(storedTitle(), QStringLiteral("parent"));

    // And the other way round, in this process: the child's save came first.
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("parent again"));
    m_child.close();
    startChild(QStringLiteral("child again"));
    EXPECT_EQ(childSaves(), QStringList({ QStringLiteral("saved"), QStringLiteral("shown child again") }));
    try {
        set->update();
        ADD_FAILURE() << "the second save overwrote the first";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), 3197);
    }
    EXPECT_EQ(set->editMode(), dbEditNone);
    EXPECT_EQ(set->value(QStringLiteral("Title")).toString(), QStringLiteral("child again"));
    EXPECT_EQ(storedTitle(), QStringLiteral("child again"));
    // The record shown afresh can be saved again.
    set->edit();
    set->setValue(QStringLiteral("Title"), QStringLiteral("agreed"));
    set->update();
    EXPECT_EQ(storedTitle(), QStringLiteral("agreed"));
}

TEST_F(ServerConcurrency, ARecordDeletedElsewhereIsReportedAsDeleted)
{
    startChild(QStringLiteral("child"));
    auto set = Recordset::open(m_db, QStringLiteral("tabData"));
    set->deleteCurrent();
    const QStringList said = childSaves();
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(said[0], QStringLiteral("refused 3167 Record is deleted."));
    EXPECT_EQ(storedTitle(), QStringLiteral("<none>"));
}

} // namespace
