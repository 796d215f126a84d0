/*
 * Runs the command-line program as a separate process against a database server that the test
 * starts, halts and resumes itself. The first run's output is gathered while it works, so the halt
 * falls partway through, and its reported paths are then checked against the table. A second run
 * with the same arguments must account for whatever the table still lacks.
 */
#include "ScanTestTree.h"

#include "catalogue/Database.h"
#include "support/OwnTestServer.h"
#include "support/TempCatalogue.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

const QString kCli = QStringLiteral(SDX_CLI_PATH);

// Reads over a connection of its own, so it sees only what the scan committed. A path stored twice
// counts once in the set.
QSet<QString> storedNames(const QString& location)
{
    auto database = catalogue::Database::open(location);
    QSqlQuery query(database->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT \"LongName\" FROM \"tabData\"")));
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString());
    return names;
}

// The server stopped in the middle of a real command-line scan of a server catalogue:
// the scan says that the connection was lost and fails, every file it reported added
// is stored, and once the server is back the next scan adds exactly the rest.
TEST(ScanConnectionLoss, EveryReportedRecordIsStoredAndTheNextScanAddsTheRest)
{
    if (test::serverCatalogueRun())
        GTEST_SKIP() << "makes a server of its own in the first run";
    test::OwnTestServer server;
    QString whyNot;
    if (!server.start(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(catalogue::Database::createIfMissing(server.location()));

    test::ScanTestTree tree;
    const int folders = 10;
    const int perFolder = 150;
    for (int f = 0; f < folders; ++f) {
        // Zero-padded numbers: f = 3 and i = 7 give F03/song007.mid.
        for (int i = 0; i < perFolder; ++i)
            tree.file(QStringLiteral("F%1/song%2.mid").arg(f, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
    }
    const QStringList args
        = { "scan", tree.root(), "--catalogue", server.location(), "--assume-volume-label", "LOST", "--report-added" };
    QProcess scan;
    scan.start(kCli, args);
    ASSERT_TRUE(scan.waitForStarted());
    QByteArray out;
    // Halting after at least 200 of the 1500 files leaves records on both sides of the break.
    while (out.count("added\t") < 200 && scan.state() == QProcess::Running) {
        scan.waitForReadyRead(5000);
        out += scan.readAllStandardOutput();
    }
    ASSERT_EQ(scan.state(), QProcess::Running) << "the scan ended before the server was stopped";
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(scan.waitForFinished(120000));
    // Lines printed before the halt may still be in the pipe; without this read they would go
    // unchecked.
    out += scan.readAllStandardOutput();
    const QString err = QString::fromUtf8(scan.readAllStandardError());

    EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(scan.exitCode(), 0) << "a scan that lost its catalogue reported success";
    EXPECT_TRUE(err.contains(QStringLiteral("The connection to the catalogue server was lost: "))) << err.toStdString();

    ASSERT_TRUE(server.resume());
    QStringList reported;
    for (const QByteArray& line : out.split('\n')) {
        // The tab keeps the summary line, which starts with "added:", out of the list.
        if (line.startsWith("added\t"))
            reported << QString::fromUtf8(line.mid(6));
    }
    ASSERT_LT(reported.size(), folders * perFolder) << "the scan added everything before the server stopped";
    // Checked in one direction only, since a record may be stored without having been reported.
    const QSet<QString> stored = storedNames(server.location());
    for (const QString& path : reported)
        EXPECT_TRUE(stored.contains(path)) << path.toStdString();

    QProcess again;
    again.start(kCli, args);
    ASSERT_TRUE(again.waitForFinished(120000));
    const QString againOut = QString::fromUtf8(again.readAllStandardOutput());
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    // Counted from the stored paths, not the reported ones: with 230 stored, the second run must
    // add 1270.
    EXPECT_TRUE(againOut.contains(QStringLiteral("added:       %1\n").arg(folders * perFolder - stored.size())))
        << againOut.right(400).toStdString();
    EXPECT_EQ(storedNames(server.location()).size(), folders * perFolder);
}

} // namespace
} // namespace sdx::scan
