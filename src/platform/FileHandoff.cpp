/*
 * Passes a file path from a second start of the program to the copy already running, over a Unix
 * stream socket. The sender uses blocking POSIX calls and needs no event loop: it connects, writes
 * the encoded path with a closing NUL, then waits for a one-byte answer. The receiver is driven by
 * Qt signals: once listening, it gathers each connection's bytes up to the NUL, answers, and emits
 * the decoded path. Both ends fall back to the same default socket name, which is how they meet.
 */
#include "platform/FileHandoff.h"

#include "platform/InstanceLock.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sdx {
namespace {

constexpr int kAnswerTimeoutMs = 30000;
constexpr qint64 kMostBytes = 64 * 1024; // far beyond any path; a runaway sender is cut off

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a vanished peer show up as a failed send; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A send may take only part of the data: if 60 of 100 bytes went out, the next round sends
        // the remaining 40.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

QString defaultHandoffSocket()
{
    const QString lock = InstanceLock::defaultLockFile();
    return QFileInfo(lock).path() + QStringLiteral("/sonduvex32.socket");
}

bool handFileToRunningCopy(const QString& path, const QString& socketFile)
{
    const QByteArray socketPath = platform::encodePath(socketFile.isEmpty() ? defaultHandoffSocket() : socketFile);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because the zeroed address must keep one byte for the
    // terminating NUL: with a 108-byte sun_path, 107 bytes is the longest name accepted.
    if (socketPath.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        // A path never holds a NUL byte: it ends the message.
        const QByteArray bytes = platform::encodePath(path) + '\0';
        if (writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()))) {
            pollfd wait { fd, POLLIN, 0 };
            int ready;
            do {
                ready = ::poll(&wait, 1, kAnswerTimeoutMs);
            } while (ready < 0 && errno == EINTR);
            char answer = 0;
            // A timeout leaves ready at 0, and a listener that hangs up makes recv return 0, so
            // both count as not taken.
            taken = ready == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == '1';
        }
    }
    ::close(fd);
    return taken;
}

FileHandoffListener::FileHandoffListener(QObject* parent)
    : QObject(parent)
{
}

FileHandoffListener::~FileHandoffListener() = default;

bool FileHandoffListener::listen(const QString& socketFile)
{
    const QString name = socketFile.isEmpty() ? defaultHandoffSocket() : socketFile;
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // Left by a copy that ended without closing it; this process holds the lock.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &FileHandoffListener::takeConnection);
    return true;
}

void FileHandoffListener::takeConnection()
{
    // Several clients may be waiting by the time this slot runs, so the queue is drained.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A path can arrive in pieces over several readyRead signals; the lambda's shared pointer
        // keeps this connection's buffer alive between them.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf('\0');
            if (end < 0) {
                if (received->size() > kMostBytes)
                    socket->abort();
                return;
            }
            const QByteArray path = received->left(end);
            received->clear();
            if (path.isEmpty()) {
                socket->abort();
                return;
            }
            // Answered before the file is shown, which may ask questions.
            socket->write("1", 1);
            socket->flush();
            socket->disconnectFromServer();
            emit fileReceived(platform::decodePath(path));
        });
    }
}

} // namespace sdx
