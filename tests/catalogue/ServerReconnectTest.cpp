// Statements on a server catalogue after its server was stopped and started again: a
// statement prepared before works again, inside a transaction too, and a transaction
// the lost connection took with it stores nothing and says so, up to its commit; and
// what the program tells apart as the beginning and end of a transaction.

#include "catalogue/Database.h"
#include "catalogue/KeptStatement.h"
#include "catalogue/Transaction.h"
#include "platform/AppError.h"
#include "support/OwnTestServer.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

const QString kLost = QStringLiteral("The connection to the catalogue server was lost: ");

class ServerReconnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString whyNot;
        if (!server.start(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        ASSERT_TRUE(Database::createIfMissing(server.location()));
        db = Database::open(server.location());
    }

    // Stores a record through a statement this connection prepared once and keeps.
    void add(const QString& title) const
    {
        static const KeptStatement kAdd(QStringLiteral(
            "INSERT INTO \"tabData\" (\"LongName\", \"DiskVolume\", \"Title\") VALUES (?, 'SERVER', ?)"));
        QSqlQuery& query = db->preparedQuery(kAdd);
        query.bindValue(0, QStringLiteral("/midi/%1.mid").arg(title));
        query.bindValue(1, title);
        Database::exec(query);
    }

    // The titles stored, as another client sees them, in the order stored.
    QString storedTitles() const
    {
        const std::shared_ptr<Database> other = Database::open(server.location());
        QSqlQuery query(other->connection());
        Database::prepare(query, QStringLiteral("SELECT \"Title\" FROM \"tabData\" ORDER BY \"RecordKey\""));
        Database::exec(query);
        QStringList titles;
        while (query.next())
            titles << query.value(0).toString();
        return titles.join(QLatin1Char(','));
    }

    // The failure of a step, or nothing when it succeeded.
    static std::optional<QString> failureOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const AppError& error) {
            return error.description();
        }
        return std::nullopt;
    }

    test::OwnTestServer server;
    std::shared_ptr<Database> db;
};

struct RetryCase
{
    const char* name;
    bool inTransaction; // the command (and its retry) is one transaction
};

class ServerRetry : public ServerReconnect, public ::testing::WithParamInterface<RetryCase>
{
protected:
    // The command: one record stored, in a transaction of its own or not.
    void command(const QString& title) const
    {
        if (!GetParam().inTransaction) {
            add(title);
            return;
        }
        Transaction transaction(db);
        add(title);
        transaction.commit();
    }
};

// The command that ran while the server was down fails once, saying so; the same
// command retried after the server is back works, its statement prepared again on the
// new connection.
TEST_P(ServerRetry, TheRetriedCommandWorksAfterTheServerIsBack)
{
    command(QStringLiteral("before"));
    ASSERT_TRUE(server.halt());
    const std::optional<QString> down = failureOf([&] { command(QStringLiteral("while down")); });
    ASSERT_TRUE(down.has_value()) << "stored without a server";
    EXPECT_TRUE(down->startsWith(kLost)) << down->toStdString();

    ASSERT_TRUE(server.resume());
    const std::optional<QString> retried = failureOf([&] { command(QStringLiteral("retried")); });
    EXPECT_FALSE(retried.has_value()) << retried.value_or(QString()).toStdString();
    const std::optional<QString> next = failureOf([&] { command(QStringLiteral("next")); });
    EXPECT_FALSE(next.has_value()) << next.value_or(QString()).toStdString();
    EXPECT_EQ(storedTitles().toStdString(), "before,retried,next");
}

INSTANTIATE_TEST_SUITE_P(Commands, ServerRetry,
    ::testing::Values(RetryCase { "OutsideATransaction", false }, RetryCase { "InATransaction", true }),
    [](const ::testing::TestParamInfo<RetryCase>& param) { return std::string(param.param.name); });

// A query object prepared before the restart and prepared again for another statement
// inside a transaction after it: the old connection's statement, which the driver
// frees first, costs the transaction nothing.
TEST_F(ServerReconnect, AQueryPreparedAgainInsideATransactionAfterTheRestartWorks)
{
    add(QStringLiteral("kept"));
    QSqlQuery query(db->connection());
    Database::prepare(query, QStringLiteral("SELECT count(*) FROM \"tabData\""));
    Database::exec(query);
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(server.resume());
    // The first statement after the restart finds the old connection gone.
    EXPECT_TRUE(failureOf([&] { add(QStringLiteral("lost")); }).has_value());

    const std::optional<QString> failure = failureOf([&] {
        Transaction transaction(db);
        add(QStringLiteral("in the transaction"));
        Database::prepare(query, QStringLiteral("SELECT \"Title\" FROM \"tabData\" WHERE \"Title\" = ?"));
        query.bindValue(0, QStringLiteral("kept"));
        Database::exec(query);
        EXPECT_TRUE(query.next());
        add(QStringLiteral("after the query"));
        transaction.commit();
    });
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    EXPECT_EQ(storedTitles().toStdString(), "kept,in the transaction,after the query");
}

struct LostTransactionCase
{
    const char* name;
    int triedWhileDown; // statements of the transaction tried before the server is back
};

class ServerLostTransaction : public ServerReconnect, public ::testing::WithParamInterface<LostTransactionCase>
{
};

// A transaction of N records with the server restarted in the middle: every statement
// after the restart fails with the lost connection, also once the server is back (it
// is never run outside the transaction on a new connection), the commit fails, none of
// the N is stored, and the next transaction stores all of its own.
TEST_P(ServerLostTransaction, NothingOfItIsStoredAndTheNextOneIs)
{
    constexpr int kRecords = 6;
    add(QStringLiteral("before"));
    std::optional<Transaction> transaction(std::in_place, db);
    QStringList failures;
    for (int i = 0; i < kRecords; ++i) {
        if (i == kRecords / 2) {
            ASSERT_TRUE(server.halt());
        }
        if (i == kRecords / 2 + GetParam().triedWhileDown) {
            ASSERT_TRUE(server.resume());
        }
        if (const std::optional<QString> failure = failureOf([&] { add(QStringLiteral("batch %1").arg(i)); }))
            failures << *failure;
        else
            EXPECT_LT(i, kRecords / 2) << "stored after the connection was lost";
    }
    ASSERT_EQ(failures.size(), kRecords - kRecords / 2);
    for (const QString& failure : failures)
        EXPECT_TRUE(failure.startsWith(kLost)) << failure.toStdString();
    const std::optional<QString> commit = failureOf([&] { transaction->commit(); });
    ASSERT_TRUE(commit.has_value()) << "the commit of a lost transaction succeeded";
    EXPECT_TRUE(commit->startsWith(kLost)) << commit->toStdString();
    transaction.reset();
    EXPECT_EQ(storedTitles().toStdString(), "before");

    const std::optional<QString> next = failureOf([&] {
        Transaction again(db);
        for (int i = 0; i < kRecords; ++i)
            add(QStringLiteral("next %1").arg(i));
        again.commit();
    });
    EXPECT_FALSE(next.has_value()) << next.value_or(QString()).toStdString();
    EXPECT_EQ(storedTitles().toStdString(), "before,next 0,next 1,next 2,next 3,next 4,next 5");
}

INSTANTIATE_TEST_SUITE_P(Restarts, ServerLostTransaction,
    ::testing::Values(LostTransactionCase { "BackAtOnce", 0 }, LostTransactionCase { "DownForOneStatement", 1 },
        LostTransactionCase { "DownForTwoStatements", 2 }),
    [](const ::testing::TestParamInfo<LostTransactionCase>& param) { return std::string(param.param.name); });

// A transaction that is rolled back after the loss ends without a failure (there is
// nothing left to roll back), and the connection is made again for the next command.
TEST_F(ServerReconnect, ARollbackAfterTheLossEndsTheTransactionQuietly)
{
    auto transaction = std::make_unique<Transaction>(db);
    add(QStringLiteral("dropped"));
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(server.resume());
    EXPECT_TRUE(failureOf([&] { add(QStringLiteral("lost")); }).has_value());
    EXPECT_FALSE(failureOf([&] { transaction->rollback(); }).has_value());
    transaction.reset();
    add(QStringLiteral("after"));
    EXPECT_EQ(storedTitles().toStdString(), "after");
}

// A COMMIT the server answers with a rollback (a statement of the transaction failed
// outside the savepoints, so the server aborted it) is a failed commit.
TEST_F(ServerReconnect, ACommitTheServerRolledBackFails)
{
    Transaction transaction(db);
    add(QStringLiteral("in vain"));
    QSqlQuery direct(db->connection());
    EXPECT_FALSE(direct.exec(QStringLiteral("SELECT * FROM \"no such table\"")));
    EXPECT_TRUE(failureOf([&] { transaction.commit(); }).has_value());
    EXPECT_EQ(storedTitles().toStdString(), "");
}

// The connection made again has the session of the first: Qt SQL's encoding, date and
// byte-array settings and the lock timeout.
TEST_F(ServerReconnect, TheNewConnectionHasTheSessionSettingsOfTheFirst)
{
    const auto settings = [&] {
        QSqlQuery query(db->connection());
        Database::prepare(query,
            QStringLiteral("SELECT string_agg(name || '=' || setting, ', ' ORDER BY name) FROM pg_settings WHERE "
                           "name IN ('lock_timeout', 'client_encoding', 'DateStyle', 'bytea_output', 'TimeZone')"));
        Database::exec(query);
        query.next();
        return query.value(0).toString();
    };
    const QString before = settings();
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(server.resume());
    EXPECT_TRUE(failureOf(settings).has_value());
    EXPECT_EQ(settings().toStdString(), before.toStdString());
}

// A rollback to a savepoint of the caller's own leaves the transaction open: a record
// the file key refuses after it costs only itself, as before it.
TEST_F(ServerReconnect, ARollbackToASavepointKeepsTheTransaction)
{
    Transaction transaction(db);
    add(QStringLiteral("first"));
    db->execute(QStringLiteral("SAVEPOINT \"sdxRead\""));
    add(QStringLiteral("taken back"));
    db->execute(QStringLiteral("ROLLBACK TO \"sdxRead\""));
    db->execute(QStringLiteral("RELEASE \"sdxRead\""));
    const std::optional<QString> refused = failureOf([&] { add(QStringLiteral("first")); });
    EXPECT_TRUE(refused.has_value()) << "the file key took a second record of the same file";
    const std::optional<QString> failure = failureOf([&] {
        add(QStringLiteral("second"));
        transaction.commit();
    });
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    EXPECT_EQ(storedTitles().toStdString(), "first,second");
}

} // namespace
