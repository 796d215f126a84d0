#include "CliTestSupport.h"

#include "catalogue/Database.h"
#include "support/OwnTestServer.h"
#include "support/TempCatalogue.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

// Stale values no file gives: a record still holding both was not rewritten.
constexpr int kStaleTempo = 1;
constexpr int kStaleLength = 1;

struct StoredState
{
    int stale = 0;
    int rewritten = 0;
    QSet<QString> rewrittenNames;
    QStringList halfWritten;
};

StoredState storedState(const QString& location)
{
    auto database = catalogue::Database::open(location);
    QSqlQuery query(database->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\", \"Tempo\", \"Length\" FROM \"tabData\"")));
    StoredState state;
    while (query.next()) {
        const bool staleTempo = query.value(1).toInt() == kStaleTempo;
        const bool staleLength = query.value(2).toInt() == kStaleLength;
        if (staleTempo && staleLength)
            ++state.stale;
        else if (!staleTempo && !staleLength) {
            ++state.rewritten;
            state.rewrittenNames.insert(query.value(0).toString());
        } else
            state.halfWritten << query.value(0).toString();
    }
    return state;
}

int summaryCount(const QString& out, const QString& label)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^%1:\\s+(\\d+)$").arg(label), QRegularExpression::MultilineOption)
              .match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The server stopped in the middle of a real command-line update of a server catalogue
// of stale records: the update says that the connection was lost and fails, every
// record it counted as rewritten is stored rewritten and none half, and once the
// server is back the next update of the stale records rewrites exactly the rest.
// Every tenth file is missing: its "missing" line tells the test how far the run got.
TEST(UpdateConnectionLoss, EveryReportedRecordIsStoredAndTheNextUpdateRewritesTheRest)
{
    if (sdx::test::serverCatalogueRun())
        GTEST_SKIP() << "makes a server of its own in the first run";
    sdx::test::OwnTestServer server;
    QString whyNot;
    if (!server.start(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(catalogue::Database::createIfMissing(server.location()));

    // The companion copied into a folder of its own, which thereby becomes its program
    // folder: the activity log it writes stays there.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString cli = folder.filePath(QStringLiteral("sonduvex-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SDX_CLI_PATH), cli));
    QFile::setPermissions(cli, QFile::permissions(QStringLiteral(SDX_CLI_PATH)));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("midi"))));

    sdx::test::TrackBuilder track;
    track.tempo(0, 600000).noteOn(0, 60).raw(480 * 4, { 60, 0 }).end();
    const QByteArray song = toByteArray(sdx::test::smf(0, 480, { track }));
    const int records = 3000;
    int missing = 0;
    QStringList paths;
    {
        auto database = catalogue::Database::open(server.location());
        QSqlDatabase connection = database->connection();
        ASSERT_TRUE(connection.transaction());
        QSqlQuery insert(connection);
        ASSERT_TRUE(insert.prepare(
            QStringLiteral("INSERT INTO \"tabData\" (\"LongName\", \"Tempo\", \"Length\") VALUES (?, ?, ?)")));
        for (int i = 0; i < records; ++i) {
            const QString path = folder.filePath(QStringLiteral("midi/song%1.mid").arg(i, 4, 10, QLatin1Char('0')));
            paths << path;
            if (i % 10 == 9)
                ++missing;
            else
                writeFile(path, song);
            insert.bindValue(0, path);
            insert.bindValue(1, kStaleTempo);
            insert.bindValue(2, kStaleLength);
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        ASSERT_TRUE(connection.commit());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    const QStringList args = { "update", "--catalogue", server.location(), "--where", "Tempo=1" };
    QProcess update;
    update.setProcessEnvironment(env);
    update.start(cli, args);
    ASSERT_TRUE(update.waitForStarted());
    QByteArray out;
    while (out.count("missing\t") < 20 && update.state() == QProcess::Running) {
        update.waitForReadyRead(5000);
        out += update.readAllStandardOutput();
    }
    ASSERT_EQ(update.state(), QProcess::Running) << "the update ended before the server was stopped";
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(update.waitForFinished(120000));
    out += update.readAllStandardOutput();
    const QString err = QString::fromUtf8(update.readAllStandardError());
    const QString summary = QString::fromUtf8(out);

    EXPECT_EQ(update.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(update.exitCode(), 0) << "an update that lost its catalogue reported success";
    EXPECT_TRUE(err.contains(QStringLiteral("The connection to the catalogue server was lost: "))) << err.toStdString();
    const int reported = summaryCount(summary, QStringLiteral("rewritten"));
    ASSERT_GE(reported, 0) << summary.right(400).toStdString();
    // The records are walked in the order they were added, and a line is printed only
    // once the records before it were committed: every record before the last line
    // that was not itself reported failed is stored rewritten.
    QSet<QString> failed;
    QString lastShown;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("failed\t"))
            failed.insert(QString::fromUtf8(line.mid(7)));
        if (line.startsWith("missing\t") || line.startsWith("failed\t"))
            lastShown = QString::fromUtf8(line.mid(line.indexOf('\t') + 1));
    }
    ASSERT_FALSE(lastShown.isEmpty()) << summary.toStdString();

    ASSERT_TRUE(server.resume());
    const StoredState after = storedState(server.location());
    EXPECT_TRUE(after.halfWritten.isEmpty()) << after.halfWritten.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(after.rewritten, reported) << "a record counted as rewritten is not stored";
    for (const QString& path : paths) {
        if (path == lastShown)
            break;
        if (QFile::exists(path) && !failed.contains(path)) {
            EXPECT_TRUE(after.rewrittenNames.contains(path)) << "not stored: " << path.toStdString();
        }
    }
    ASSERT_LT(after.rewritten, records - missing) << "the update rewrote everything before the server stopped";

    QProcess again;
    again.setProcessEnvironment(env);
    again.start(cli, args);
    ASSERT_TRUE(again.waitForFinished(120000));
    const QString againOut = QString::fromUtf8(again.readAllStandardOutput());
    EXPECT_EQ(summaryCount(againOut, QStringLiteral("rewritten")), records - missing - after.rewritten)
        << againOut.right(400).toStdString();
    EXPECT_EQ(summaryCount(againOut, QStringLiteral("missing")), missing) << againOut.right(400).toStdString();
    EXPECT_EQ(summaryCount(againOut, QStringLiteral("failed")), 0) << againOut.right(400).toStdString();
    const StoredState last = storedState(server.location());
    EXPECT_TRUE(last.halfWritten.isEmpty());
    EXPECT_EQ(last.rewritten, records - missing);
    EXPECT_EQ(last.stale, missing);
}

} // namespace
} // namespace sdx::cli::test
