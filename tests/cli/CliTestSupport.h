#pragma once

#include "midi/SmfBuilder.h"
#include "support/TempCatalogue.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable Qt strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace sdx::cli::test {

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs sonduvex-cli with the arguments, in a clean environment of its own: settings
// and runtime files under `home`, the time zone as given, in the working folder given
// (the test's own when empty).
inline CliResult runCli(const QStringList& args, const QString& home, const QString& timeZone = QStringLiteral("UTC"),
    const QString& workingFolder = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("TZ"), timeZone);
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(SDX_CLI_PATH), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return { process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // ASSERT macros return without a value, so they fit here but not in the helpers that return
    // one.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray toByteArray(const sdx::test::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The catalogue a test's commands fill: the file at `file`, which the first scan makes,
// or in the server run a new empty catalogue on the test server, so that the commands
// are tried on both kinds.
class CommandCatalogue
{
public:
    explicit CommandCatalogue(const QString& file)
        : m_file(file)
    {
        if (sdx::test::serverCatalogueRun())
            m_server = std::make_unique<sdx::test::TempCatalogue>();
    }
    QString path() const { return m_server ? m_server->path() : m_file; }

private:
    QString m_file;
    std::unique_ptr<sdx::test::TempCatalogue> m_server;
};

} // namespace sdx::cli::test
