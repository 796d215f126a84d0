/*
 * Gives a test a catalogue of its own, as a file in a temporary folder or as a database on the
 * test server. The environment decides this once, in the constructor; afterwards path() tells the
 * two apart, and open() and the helpers that add rows go through it. Server databases are created,
 * queried and dropped over short superuser connections, separate from those the program opens.
 */
#include "support/TempCatalogue.h"

#include "catalogue/Database.h"
#include "catalogue/Recordset.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace sdx::test {

bool serverCatalogueRun()
{
    return qgetenv("SDX_TEST_CATALOGUE") == "server";
}

TempCatalogue::TempCatalogue()
{
    if (serverCatalogueRun()) {
        m_server = std::make_unique<TempServerDatabase>();
        // Without a server the run cannot test what it is for: it fails, saying why.
        if (!m_server->available())
            throw std::runtime_error(m_server->reason().toStdString());
        // path() gives the server location only because m_server is already set; the database
        // itself exists by now, made by TempServerDatabase.
        catalogue::Database::createIfMissing(path());
    } else {
        catalogue::Database::createEmpty(path());
    }
    // Comes last because a constructor that throws gets no destructor call, and a program folder
    // set earlier would then stay set for the following tests.
    setProgramFolder(folder());
}

TempCatalogue::~TempCatalogue()
{
    // Runs before the members are destroyed, so the program folder is reset before the temporary
    // folder is deleted.
    setProgramFolder(QString());
}

QString TempCatalogue::path() const
{
    if (m_server)
        return m_server->location();
    return m_dir.path() + QStringLiteral("/Sonduvex.mdb");
}

std::shared_ptr<catalogue::Database> TempCatalogue::open() const
{
    return catalogue::Database::open(path());
}

void TempCatalogue::addRecord(const QVariantMap& fields) const
{
    // Shared by all catalogues of the process: the first record gets /music/file1.mid, the next
    // /music/file2.mid, even in another test.
    static int serial = 0;
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabData"));
    rs->addNew();
    rs->setValue(QStringLiteral("LongName"), QStringLiteral("/music/file%1.mid").arg(++serial));
    rs->setValue(QStringLiteral("DiskVolume"), QStringLiteral("TESTVOL"));
    // Set after the defaults, so a LongName or DiskVolume given by the caller replaces them.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        rs->setValue(it.key(), it.value());
    rs->update();
}

void TempCatalogue::addStyle(const QString& name) const
{
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabStyle"));
    rs->addNew();
    rs->setValue(QStringLiteral("STYLE"), name);
    rs->update();
}

void TempCatalogue::addClass(const QString& name) const
{
    auto rs = catalogue::Recordset::open(open(), QStringLiteral("tabClass"));
    rs->addNew();
    rs->setValue(QStringLiteral("CLASS"), name);
    rs->update();
}

std::optional<QString> testServerSocket(QString* whyNot)
{
    const QString state = QStringLiteral(SDX_PG_TEST_STATE);
    QFile socket(state + QStringLiteral("/socket"));
    if (socket.open(QIODevice::ReadOnly))
        return QString::fromUtf8(socket.readAll()).trimmed();
    if (whyNot) {
        QFile reason(state + QStringLiteral("/unavailable"));
        *whyNot = reason.open(QIODevice::ReadOnly)
            ? QStringLiteral("no test database server: ") + QString::fromUtf8(reason.readAll()).trimmed()
            : QStringLiteral("no test database server: run the tests through ctest, which starts it "
                             "(scripts/pg-test-server.sh start %1)")
                  .arg(state);
    }
    return std::nullopt;
}

namespace {

// Runs statements on one database of the test server as its superuser.
void runAsSuperuser(const QString& socket, const QString& database, const QString& sql, QString* firstValue = nullptr)
{
    // A fresh name for each call, since addDatabase() replaces an existing connection of the same
    // name.
    const QString name = QStringLiteral("sdx-test-admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Errors are kept as text and thrown only at the end, so that the connection is removed on
    // failure too. The inner block destroys the query and the database handle first; Qt requires
    // that no handle is left when removeDatabase() runs.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socket);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("sdx"));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql))
                failure = query.lastError().text();
            else if (firstValue)
                *firstValue = !query.next() ? QString()
                    : query.isNull(0)       ? QStringLiteral("<null>")
                                            : query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw std::runtime_error(
            (QStringLiteral("test server: ") + sql + QStringLiteral(": ") + failure).toStdString());
}

} // namespace

TempServerDatabase::TempServerDatabase()
{
    const std::optional<QString> socket = testServerSocket(&m_reason);
    if (!socket)
        return;
    // The name used when no test is running, as for an object built outside a test body.
    QString test = QStringLiteral("sdx");
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('_') + QString::fromLatin1(info->name());
    // Reduced to ASCII letters, digits and underscores, so that one character is one byte for the
    // length limit below, and the name needs no escaping in the quoted SQL or in the location.
    QString cleaned;
    for (const QChar c : test.toLower())
        cleaned += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
    static int serial = 0;
    // At most 63 bytes in a name: the test's part is cut, the process and a serial kept.
    const QString tail = QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    // With process 12345 and serial 2 the tail is "_12345_2", 8 characters, which leaves 55 for
    // the test's part. PostgreSQL cuts longer names at the end, where the distinguishing part
    // stands.
    m_name = cleaned.left(63 - tail.size()) + tail;
    // Sent through the "postgres" database, as the new one cannot be connected to yet. template0
    // allows an encoding that differs from the server's default.
    runAsSuperuser(*socket, QStringLiteral("postgres"),
        QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(m_name));
    // Set only once the database exists: available() and the destructor take a filled socket as
    // the sign that there is one.
    m_socket = *socket;
}

TempServerDatabase::~TempServerDatabase()
{
    if (m_socket.isEmpty())
        return;
    try {
        // FORCE: a connection a test left open (a child it killed) does not keep it.
        runAsSuperuser(m_socket, QStringLiteral("postgres"),
            QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
    } catch (const std::exception& error) {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // reported as a test failure instead.
        ADD_FAILURE() << error.what();
    }
}

QString TempServerDatabase::location() const
{
    return QStringLiteral("postgresql:///%1?host=%2&user=sdx").arg(m_name, m_socket);
}

// Each call has its own connection, so session settings and temporary tables do not last until the
// next one. A failing statement throws std::runtime_error.
void TempServerDatabase::execute(const QString& sql) const
{
    runAsSuperuser(m_socket, m_name, sql);
}

QString TempServerDatabase::value(const QString& sql) const
{
    QString first;
    runAsSuperuser(m_socket, m_name, sql, &first);
    return first;
}

} // namespace sdx::test
