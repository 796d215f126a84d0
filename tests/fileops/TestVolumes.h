#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::test {

// The system's own description of an errno value, as the error messages show it.
inline QString systemText(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that differ from position to position, so a shifted or truncated copy shows.
inline QByteArray patternBytes(qsizetype size, char seed = 1)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return bytes;
}

// The names in a folder, hidden ones included (a left-over temporary copy shows).
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline bool runTool(const QString& tool, const QStringList& args, QString* failure = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool, { "/usr/sbin", "/sbin", "/usr/bin", "/bin" });
    if (program.isEmpty()) {
        if (failure)
            *failure = tool + " is not installed";
        return false;
    }
    QProcess process;
    process.start(program, args);
    const bool ok
        = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && failure)
        *failure = tool + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return ok;
}

// A file system image made by mkfs and mounted through a loop device at a folder,
// unmounted again when the object goes. Needs root; skipReason() says why it could
// not be made.
class LoopVolume
{
public:
    LoopVolume(
        const QString& workFolder, const QString& name, const QString& mkfs, const QStringList& mkfsArgs, qint64 bytes)
        : m_image(workFolder + "/" + name + ".img")
        , m_mountPoint(workFolder + "/" + name)
    {
        if (::geteuid() != 0) {
            m_skipReason = "mounting a loop device needs root";
            return;
        }
        QFile file(m_image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            m_skipReason = "cannot make an image file";
            return;
        }
        file.close();
        if (!runTool(mkfs, mkfsArgs + QStringList { m_image }, &m_skipReason))
            return;
        QDir().mkpath(m_mountPoint);
        if (!runTool("mount", { "-o", "loop", m_image, m_mountPoint }, &m_skipReason)) {
            m_skipReason = "mount -o loop does not work here: " + m_skipReason;
            return;
        }
        m_mounted = true;
    }
    ~LoopVolume()
    {
        if (m_mounted)
            runTool("umount", { m_mountPoint });
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_mountPoint; }

private:
    QString m_image;
    QString m_mountPoint;
    QString m_skipReason;
    bool m_mounted = false;
};

// A folder nobody may write to, for the time of the object: without root its mode
// bits say so; root ignores those, so for root it is bound over itself read-only.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder)
        : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_done = ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
            return;
        }
        if (!runTool("mount", { "--bind", folder, folder }, &m_skipReason))
            return;
        m_bound = true;
        m_done = runTool("mount", { "-o", "remount,bind,ro", folder, folder }, &m_skipReason);
    }
    ~ReadOnlyFolder()
    {
        if (m_bound)
            runTool("umount", { m_folder });
        else if (m_done)
            ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool done() const { return m_done; }
    QString skipReason() const { return m_skipReason; }

private:
    QString m_folder;
    QString m_skipReason;
    bool m_bound = false;
    bool m_done = false;
};

} // namespace sdx::test
