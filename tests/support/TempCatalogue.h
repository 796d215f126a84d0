#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace sdx::catalogue {
class Database;
}

namespace sdx::test {

class TempServerDatabase;

// True in the second run of the shared suites, which the CTest registration starts with
// SDX_TEST_CATALOGUE=server: their catalogues are then made on the test server.
bool serverCatalogueRun();

// Skips a test of the shared suites in their server run, saying why (what only a file
// has, or what is not built on the server yet).
#define SDX_SKIP_ON_SERVER(why)                                                                                        \
    do {                                                                                                               \
        if (::sdx::test::serverCatalogueRun())                                                                         \
            GTEST_SKIP() << (why);                                                                                     \
    } while (false)

// A new empty catalogue "Sonduvex.mdb" in a temporary folder that is also the program
// folder for the test's lifetime; in the server run a new catalogue on the test server
// (path() is then its location), the folder still the program folder.
class TempCatalogue
{
public:
    TempCatalogue();
    ~TempCatalogue();
    TempCatalogue(const TempCatalogue&) = delete;
    TempCatalogue& operator=(const TempCatalogue&) = delete;

    QString folder() const { return m_dir.path(); }
    QString path() const;
    std::shared_ptr<catalogue::Database> open() const;
    // Adds one tabData record with the given field values (LongName and DiskVolume
    // default to a unique path and "TESTVOL").
    void addRecord(const QVariantMap& fields) const;
    void addStyle(const QString& name) const;
    void addClass(const QString& name) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TempServerDatabase> m_server;
};

// The throw-away PostgreSQL server of the test run (scripts/pg-test-server.sh, started
// by CTest before the tests): the folder of its Unix socket, or nothing, with the
// reason in whyNot, when no server could be made here.
std::optional<QString> testServerSocket(QString* whyNot = nullptr);

// A new empty database on the test server, named after the running test and the
// process (so that test programs running at once never share one), dropped again at
// the end. Tests skip when available() is false: GTEST_SKIP() << reason().
class TempServerDatabase
{
public:
    TempServerDatabase();
    ~TempServerDatabase();
    TempServerDatabase(const TempServerDatabase&) = delete;
    TempServerDatabase& operator=(const TempServerDatabase&) = delete;

    bool available() const { return !m_socket.isEmpty(); }
    QString reason() const { return m_reason; }
    QString socket() const { return m_socket; }
    QString name() const { return m_name; }
    // postgresql:///<name>?host=<socket>&user=sdx
    QString location() const;
    // Runs statements on the database as the server's superuser, around the program.
    void execute(const QString& sql) const;
    // The first value of a query's first row, as text ("<null>" for null, "" for no row).
    QString value(const QString& sql) const;

private:
    QString m_socket;
    QString m_reason;
    QString m_name;
};

} // namespace sdx::test
