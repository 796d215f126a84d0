#include "platform/FileHandoff.h"

#include "../support/GuiWait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sdx {
namespace {

class FileHandoff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_socket = m_dir.path() + QStringLiteral("/sonduvex32.socket");
    }

    // The sender blocks until it is answered, so it runs beside the listener's loop.
    bool handOver(const QString& path)
    {
        auto sent = std::async(std::launch::async, [&] { return handFileToRunningCopy(path, m_socket); });
        const bool answered = test::waitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
        return answered && sent.get();
    }

    QTemporaryDir m_dir;
    QString m_socket;
};

TEST_F(FileHandoff, TheRunningCopyGetsTheFileWithItsExactBytes)
{
    FileHandoffListener listener;
    ASSERT_TRUE(listener.listen(m_socket));
    QStringList received;
    QObject::connect(&listener, &FileHandoffListener::fileReceived, [&](const QString& path) { received << path; });

    // A Latin-1 name (its stand-in character) and a name with a line break.
    const QString latin1 = QStringLiteral("/Musik/M") + QChar(0xF7E4) + QStringLiteral("rsche.mid");
    const QString newline = QStringLiteral("/Musik/two\nlines.mid");
    EXPECT_TRUE(handOver(latin1));
    EXPECT_TRUE(handOver(newline));
    EXPECT_EQ(received, QStringList({ latin1, newline }));
}

TEST_F(FileHandoff, NothingIsHandedOverWhenNoCopyListens)
{
    EXPECT_FALSE(handFileToRunningCopy(QStringLiteral("/Musik/a.mid"), m_socket));

    // The socket file of a copy that died: no one answers there either.
    {
        FileHandoffListener died;
        ASSERT_TRUE(died.listen(m_socket));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(m_socket);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd); // bound, never listening: what a killed copy leaves
    EXPECT_FALSE(handFileToRunningCopy(QStringLiteral("/Musik/a.mid"), m_socket));

    // The next copy that holds the lock takes the stale socket over.
    FileHandoffListener next;
    ASSERT_TRUE(next.listen(m_socket));
    QString received;
    QObject::connect(&next, &FileHandoffListener::fileReceived, [&](const QString& path) { received = path; });
    EXPECT_TRUE(handOver(QStringLiteral("/Musik/a.mid")));
    EXPECT_EQ(received, QStringLiteral("/Musik/a.mid"));
}

TEST_F(FileHandoff, TheSocketIsOnlyTheUsersOwn)
{
    FileHandoffListener listener;
    ASSERT_TRUE(listener.listen(m_socket));
    const QFileInfo info(m_socket);
    EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
        QFile::Permissions());
}

} // namespace
} // namespace sdx
