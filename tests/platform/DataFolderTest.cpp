#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

namespace sdx {
namespace {

class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedProgramFolder = programFolder();
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_dataHome = m_dir.path() + QStringLiteral("/data home");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_readOnly).constData());
        setProgramFolder(m_savedProgramFolder);
        qputenv("XDG_DATA_HOME", m_savedDataHome);
    }

    // A program folder this user cannot write to: a read-only mount as root (who may
    // write to any folder of a writable one), a folder without write permission else.
    bool makeReadOnlyFolder()
    {
        m_readOnly = m_dir.path() + QStringLiteral("/program");
        if (!QDir().mkpath(m_readOnly))
            return false;
        if (::geteuid() == 0) {
            m_mounted = ::mount("tmpfs", QFile::encodeName(m_readOnly).constData(), "tmpfs", MS_RDONLY, nullptr) == 0;
            return m_mounted;
        }
        return QFile::setPermissions(m_readOnly, QFile::ReadOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QString m_savedProgramFolder;
    QByteArray m_savedDataHome;
    QString m_dataHome;
    QString m_readOnly;
    bool m_mounted = false;
};

TEST_F(DataFolder, IsTheProgramFolderWhileItCanBeWrittenOrIsMissing)
{
    setProgramFolder(m_dir.path());
    EXPECT_EQ(dataFolder(), m_dir.path());
    // A folder that is not there is no reason to move: using it says what is wrong.
    setProgramFolder(m_dir.path() + QStringLiteral("/gone"));
    EXPECT_EQ(dataFolder(), m_dir.path() + QStringLiteral("/gone"));
    EXPECT_FALSE(QFileInfo::exists(m_dataHome));
}

TEST_F(DataFolder, IsTheUsersDataFolderWhenTheProgramFolderCannotBeWritten)
{
    if (!makeReadOnlyFolder())
        GTEST_SKIP() << "no read-only folder could be made here";
    setProgramFolder(m_readOnly);
    const QString expected = m_dataHome + QStringLiteral("/Sonduvex32");
    EXPECT_EQ(dataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir()); // made, so the catalogue can be created there
}

} // namespace
} // namespace sdx
