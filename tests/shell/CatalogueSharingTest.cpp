// The window and sonduvex-cli with one catalogue open at the same time, as real
// processes: nothing either of them stores may be lost, whichever way the window ends.

#include "catalogue/Database.h"
#include "scan/QtPrinters.h"
#include "scan/ScanTestTree.h"

#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>

namespace sdx::shell {
namespace {

using test::ScanTestTree;

// The path is compiled in by the build, so the tests run that very program and do not depend on
// PATH.
const QString kCli = QStringLiteral(SDX_CLI_PATH);

// The window process and its line protocol.
class Window
{
public:
    // Starting does not wait for the process to come up, so a driver that fails to start is
    // noticed at the first nextLine(), as "(no answer)". Its error channel goes straight to the
    // test's own, which leaves standard output to the protocol lines alone.
    explicit Window(const QString& catalogue)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SDX_WINDOW_DRIVER), { catalogue });
    }
    // Cleans up when a failed ASSERT leaves the test before end() was called. After end() the
    // process is no longer running and nothing happens here.
    ~Window()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line the window prints; a message box is a failure of the test.
    QString nextLine()
    {
        // Output arrives in pieces of any size: one read may bring half a line or several lines.
        // What follows the first newline stays in m_pending for the next call.
        while (!m_pending.contains('\n')) {
            if (!m_process.waitForReadyRead(20000))
                return QStringLiteral("(no answer)");
            m_pending += m_process.readAllStandardOutput();
        }
        const qsizetype end = m_pending.indexOf('\n');
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        EXPECT_FALSE(line.startsWith(QLatin1String("box\t"))) << line.toStdString();
        // A box line has failed the test by now, but it is skipped all the same, so that the
        // caller gets the answer to its own command and later answers stay in step.
        return line.startsWith(QLatin1String("box\t")) ? nextLine() : line;
    }
    // The driver splits its input at newlines, so the text must not contain one. One command is
    // sent and one answer awaited before the next.
    QString command(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        m_process.waitForBytesWritten(5000);
        return nextLine();
    }
    void end(int signal)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        // Waiting matters for both signals: the test opens the catalogue next and must find the
        // window process gone. Only SIGTERM has to give an orderly exit with code 0; a killed
        // process cannot.
        EXPECT_TRUE(m_process.waitForFinished(20000));
        if (signal == SIGTERM) {
            EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_process.exitCode(), 0);
        }
    }

private:
    QProcess m_process;
    QByteArray m_pending;
};

// Blocks until the scan is over, so its records are in the catalogue before the window gets its
// next command. The label comes back as DiskVolume in the final query.
int scan(const QString& folder, const QString& catalogue, const QString& label)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kCli, { "scan", folder, "--catalogue", catalogue, "--assume-volume-label", label });
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.exitCode();
}

class CatalogueSharing : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // Numbers are padded to two digits: i = 7 gives one/song07.mid and two/tune07.mid. The two
        // trees share no file name, so each record can be traced to its scan.
        for (int i = 0; i < 60; ++i) {
            first.file(QStringLiteral("one/song%1.mid").arg(i, 2, 10, QLatin1Char('0')));
            second.file(QStringLiteral("two/tune%1.mid").arg(i, 2, 10, QLatin1Char('0')));
        }
        catalogue::Database::createEmpty(path());
    }
    QString path() const { return work.path() + QStringLiteral("/Sonduvex.mdb"); }

    QTemporaryDir work;
    ScanTestTree first;
    ScanTestTree second;
};

// The window open, a scan into the catalogue, an edit saved in the window, another
// scan, then the window ends (SIGTERM: closed by the task manager; SIGKILL: killed).
TEST_P(CatalogueSharing, NothingStoredByTheWindowOrTheScansIsLost)
{
    QString saved;
    {
        Window window(path());
        // The driver says "ready" only after loading and showing the window, so from here on the
        // window has the catalogue open while the scans write to it.
        ASSERT_EQ(window.nextLine(), QStringLiteral("ready"));
        ASSERT_EQ(scan(first.root(), path(), QStringLiteral("DISK1")), 0);
        ASSERT_EQ(window.command(QStringLiteral("refresh")), QStringLiteral("refreshed\t60"));
        saved = window.command(QStringLiteral("edit Kept title"));
        ASSERT_TRUE(saved.startsWith(QLatin1String("saved\t"))) << saved.toStdString();
        ASSERT_EQ(scan(second.root(), path(), QStringLiteral("DISK2")), 0);
        ASSERT_EQ(window.command(QStringLiteral("refresh")), QStringLiteral("refreshed\t120"));
        window.end(GetParam());
    }
    // The answer has three fields split by tabs: "saved", the LongName and the title. Field 1 is
    // the LongName, which finds the edited record again below.
    const QString editedPath = saved.section(QLatin1Char('\t'), 1, 1);

    auto database = catalogue::Database::open(path());
    QSqlQuery query(database->connection());
    // SQLite answers with a single row "ok" when it finds the file sound, and with descriptions of
    // the damage otherwise.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("ok"));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT LongName, DiskVolume, Title FROM tabData")));
    QSet<QString> stored;
    QString editedTitle;
    while (query.next()) {
        stored.insert(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString());
        if (query.value(0).toString() == editedPath)
            editedTitle = query.value(2).toString();
    }
    // The set holds distinct pairs of file and volume: 60 from each scan make 120.
    EXPECT_EQ(stored.size(), 120);
    for (int i = 0; i < 60; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(stored.contains(first.path(QStringLiteral("one/song%1.mid|DISK1").arg(n)))) << i;
        EXPECT_TRUE(stored.contains(second.path(QStringLiteral("two/tune%1.mid|DISK2").arg(n)))) << i;
    }
    // Stays empty when no row has the edited path, so a lost record fails here as well as a lost
    // title.
    EXPECT_EQ(editedTitle, QStringLiteral("Kept title"));
}

INSTANTIATE_TEST_SUITE_P(ClosedOrKilled, CatalogueSharing, ::testing::Values(SIGTERM, SIGKILL),
    [](const ::testing::TestParamInfo<int>& param) {
        return std::string(param.param == SIGTERM ? "Terminated" : "Killed");
    });

} // namespace
} // namespace sdx::shell
