/*
 * Checks the pattern matching behind sdx_like at two levels. A table of value and pattern pairs
 * calls likeMatches directly, and a fixture registers the SQL function on an in-memory SQLite
 * connection and runs it through queries. The second level adds what the plain function cannot
 * show: NULL arguments, numbers given as values, and one bound pattern applied to many rows.
 * Registration needs an open connection, which the last test covers.
 */
#include "catalogue/LikeFunction.h"

#include "platform/AppError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using sdx::catalogue::likeMatches;
using sdx::catalogue::registerLikeFunction;

namespace {

struct LikeCase
{
    const char* value;
    const char* pattern;
    bool matches;
};

class LikeTable : public ::testing::TestWithParam<LikeCase>
{
};

TEST_P(LikeTable, MatchesAsTheStoreDoes)
{
    const LikeCase& c = GetParam();
    EXPECT_EQ(likeMatches(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.matches)
        << c.value << " like " << c.pattern;
}

// The pattern must cover the whole value, which is why "Track 17" fails "Track #". A run taken by
// * may have to grow after a first try: in "abcbc" like "a*bc" the first "bc" leaves text over, so
// * must take it and let the second "bc" end the match.
INSTANTIATE_TEST_SUITE_P(Patterns, LikeTable,
    ::testing::Values(
        // a prefix, not a part in the middle
        LikeCase { "Lonely", "lo*", true }, LikeCase { "Hello", "lo*", false }, LikeCase { "lo", "lo*", true },
        LikeCase { "l", "lo*", false },
        // case-insensitive, also beyond ASCII
        LikeCase { "LOVE", "love", true }, LikeCase { "Ärger", "ä*", true }, LikeCase { "ärger", "Ä*", true },
        LikeCase { "ÖL", "öl", true }, LikeCase { "Ölfass", "oel*", false },
        // * any run (also none), ? exactly one
        LikeCase { "abc", "a*c", true }, LikeCase { "ac", "a*c", true }, LikeCase { "abcd", "a*c", false },
        LikeCase { "abcbc", "a*bc", true }, LikeCase { "abc", "a?c", true }, LikeCase { "ac", "a?c", false },
        LikeCase { "aäc", "a?c", true }, LikeCase { "", "*", true }, LikeCase { "", "?", false },
        LikeCase { "x", "", false }, LikeCase { "", "", true }, LikeCase { "abc", "***", true },
        // # one digit
        LikeCase { "Track 7", "Track #", true }, LikeCase { "Track x", "Track #", false },
        LikeCase { "Track 17", "Track #", false },
        // SQL's own wildcards are plain characters here
        LikeCase { "100%", "100%", true }, LikeCase { "1000", "100%", false }, LikeCase { "a_b", "a_b", true },
        LikeCase { "axb", "a_b", false }, LikeCase { "50% off", "50%*", true },
        // character lists
        LikeCase { "b", "[abc]", true }, LikeCase { "B", "[abc]", true }, LikeCase { "d", "[abc]", false },
        LikeCase { "m", "[a-z]", true }, LikeCase { "5", "[!a-z]", true }, LikeCase { "q", "[!a-z]", false },
        LikeCase { "*", "[*]", true }, LikeCase { "x", "[*]", false }, LikeCase { "a?", "a[?]", true },
        LikeCase { "ab", "a[?]", false },
        // a [ never closed stands for itself
        LikeCase { "[intro", "[*", true }, LikeCase { "intro", "[*", false }));

// A connection of its own, so the function is tested without the rest of the store.
class LikeOnConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Connection names are shared by the whole process, and adding one under a name in use
        // replaces the earlier connection. A fresh UUID keeps the tests apart.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        // Stops the setup here on failure, because registerLikeFunction throws on a connection
        // that is not open.
        ASSERT_TRUE(db.open());
        registerLikeFunction(db);
    }
    void TearDown() override
    {
        // The handle is a temporary that is gone at the end of this statement. Qt wants no handle
        // or query left on a connection when it is removed, so closing comes first and removal
        // last.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Runs sdx_like once with both arguments bound and returns the raw result, so callers can tell
    // NULL from 0. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    QVariant like(const QVariant& value, const QString& pattern)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.prepare(QStringLiteral("SELECT sdx_like(?, ?)")));
        q.addBindValue(value);
        q.addBindValue(pattern);
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q.value(0);
    }
    QString m_name;
};

TEST_F(LikeOnConnection, SqlFunctionFollowsTheSameRules)
{
    EXPECT_EQ(like(QStringLiteral("Ärger"), QStringLiteral("ä*")).toInt(), 1);
    EXPECT_EQ(like(QStringLiteral("Hello"), QStringLiteral("lo*")).toInt(), 0);
    EXPECT_EQ(like(QStringLiteral("a_b"), QStringLiteral("a_b")).toInt(), 1);
    EXPECT_EQ(like(QStringLiteral("axb"), QStringLiteral("a_b")).toInt(), 0);
    // numbers are matched by their text
    EXPECT_EQ(like(120, QStringLiteral("12#")).toInt(), 1);
}

TEST_F(LikeOnConnection, NullOnEitherSideGivesNull)
{
    // An invalid QVariant is bound as NULL. Even *, which matches an empty string, does not match
    // NULL but passes it on.
    EXPECT_TRUE(like(QVariant(), QStringLiteral("*")).isNull());
    QSqlQuery q(QSqlDatabase::database(m_name));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT sdx_like('abc', NULL)")));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
}

TEST_F(LikeOnConnection, PatternIsReusedAcrossRowsOfOneStatement)
{
    QSqlQuery q(QSqlDatabase::database(m_name));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v TEXT)")));
    for (const char* v : { "Lonely", "hello", "LOVE", "Öl", "lo" }) {
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        q.addBindValue(QString::fromUtf8(v));
        ASSERT_TRUE(q.exec());
    }
    // The pattern is bound once while v changes from row to row, so a result kept from an earlier
    // row would show up in the list below.
    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT v FROM t WHERE sdx_like(v, ?) ORDER BY v")));
    q.addBindValue(QStringLiteral("lo*"));
    ASSERT_TRUE(q.exec());
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    // SQLite's default order compares bytes, so capitals come before small letters: "LOVE"
    // precedes "Lonely" because O sorts before o, and "lo" comes last. "hello" and "Öl" do not
    // match.
    EXPECT_EQ(found, (QStringList { QStringLiteral("LOVE"), QStringLiteral("Lonely"), QStringLiteral("lo") }));
}

TEST(LikeRegistration, RefusesAConnectionThatIsNotOpen)
{
    const QString name = QUuid::createUuid().toString();
    {
        // The block ends the life of db before removeDatabase is called; a live handle would make
        // Qt warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        EXPECT_THROW(registerLikeFunction(db), sdx::AppError);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
