#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sdx::test {

// A PostgreSQL cluster of one test alone (scripts/pg-test-server.sh in a state folder of
// its own), for tests that stop the server and start it again: stopping the shared test
// server would disturb the tests running beside them. Needs SDX_SOURCE_DIR.
class OwnTestServer
{
public:
    OwnTestServer() = default;
    ~OwnTestServer() { script(QStringLiteral("stop")); }
    OwnTestServer(const OwnTestServer&) = delete;
    OwnTestServer& operator=(const OwnTestServer&) = delete;

    // Makes and starts the cluster: true when it runs; otherwise whyNot says why (the
    // test then skips, as the server tests do where no server can be made).
    bool start(QString* whyNot)
    {
        if (!m_state.isValid() || script(QStringLiteral("start")) != 0) {
            *whyNot = QStringLiteral("the test server script failed");
            return false;
        }
        QFile socket(m_state.filePath(QStringLiteral("socket")));
        if (!socket.open(QIODevice::ReadOnly)) {
            QFile reason(m_state.filePath(QStringLiteral("unavailable")));
            *whyNot = reason.open(QIODevice::ReadOnly) ? QString::fromUtf8(reason.readAll()).trimmed()
                                                       : QStringLiteral("no test server");
            return false;
        }
        m_socket = QString::fromUtf8(socket.readAll()).trimmed();
        return true;
    }
    // The database "postgres" of the cluster, as a catalogue location.
    QString location() const { return QStringLiteral("postgresql:///postgres?host=%1&user=sdx").arg(m_socket); }
    // pg_ctl stop -m fast, keeping the cluster; resume() starts it again at the same socket.
    bool halt() { return script(QStringLiteral("halt")) == 0; }
    bool resume() { return script(QStringLiteral("resume")) == 0; }

private:
    int script(const QString& action)
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QStringLiteral(SDX_SOURCE_DIR "/scripts/pg-test-server.sh"), { action, m_state.path() });
        if (!run.waitForFinished(120000))
            return -1;
        return run.exitCode();
    }

    QTemporaryDir m_state;
    QString m_socket;
};

} // namespace sdx::test
