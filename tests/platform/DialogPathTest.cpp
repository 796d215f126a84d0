/*
 * Checks fromDialogPath against real folder entries whose names are raw bytes. Each test creates
 * its entries, builds the text that QFile::decodeName gives for them, and compares what
 * fromDialogPath makes of it with decodePath's text or, through encodePath, with the bytes on
 * disk. The fixture gives each test a new temporary folder, so the names of one test cannot match
 * those of another.
 */
#include "platform/DialogPath.h"

#include "RawTempDir.h"
#include "platform/NativePath.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::platform {
namespace {

// A temporary folder whose entries are made from raw bytes, as a copy from an old
// Windows or DOS machine leaves them.
class DialogPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path();
    }

    // mkdir makes a single level, so a parent folder must be made before anything inside it.
    void makeFolder(const QByteArray& relative) { ASSERT_EQ(::mkdir((m_root + '/' + relative).constData(), 0700), 0); }
    void makeFile(const QByteArray& relative)
    {
        // O_EXCL turns an existing name into a failure, so a test cannot go on with two names that
        // lead to one file.
        const int fd = ::open((m_root + '/' + relative).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    // The path as the toolkit's dialogs hand it back.
    QString asDialogShows(const QByteArray& relative) const { return QFile::decodeName(m_root + '/' + relative); }
    // The path in the program's text form, which leads back to the bytes.
    QString asProgramKeeps(const QByteArray& relative) const { return decodePath(m_root + '/' + relative); }

    static bool exists(const QString& path)
    {
        struct stat info
        {
        };
        // The text goes through encodePath first, so a U+FFFD in it is looked up as that
        // character's own UTF-8 bytes and misses the entry.
        return ::lstat(encodePath(path).constData(), &info) == 0;
    }

    test::RawTempDir m_dir;
    QByteArray m_root;
};

TEST_F(DialogPathTest, ANameThatIsNotUtf8ComesBackAsItsOwnBytes)
{
    makeFolder("M\xe4rsche");
    makeFile("M\xe4rsche/Marsch \xfc.mid");
    makeFolder("M\xe4rsche/Unter\xdf");

    struct Case
    {
        const char* what;
        QByteArray relative;
    };
    const Case cases[] = {
        { "Latin-1 folder", "M\xe4rsche" },
        { "Latin-1 file in a Latin-1 folder", "M\xe4rsche/Marsch \xfc.mid" },
        { "folder below a Latin-1 folder", "M\xe4rsche/Unter\xdf" },
        { "trailing separator", "M\xe4rsche/" },
    };
    for (const Case& c : cases) {
        const QString shown = asDialogShows(c.relative);
        // Guards the premise: if the decoded text held no U+FFFD, the checks below would pass
        // without any name having to be recovered.
        ASSERT_TRUE(shown.contains(QChar(char16_t(0xFFFD)))) << c.what << ": the dialog's text is not lossy";
        EXPECT_FALSE(exists(shown)) << c.what;
        const QString resolved = fromDialogPath(shown);
        EXPECT_EQ(resolved, asProgramKeeps(c.relative)) << c.what;
        EXPECT_EQ(encodePath(resolved), m_root + '/' + c.relative) << c.what;
        EXPECT_TRUE(exists(resolved)) << c.what;
    }
}

TEST_F(DialogPathTest, Utf8NamesAndNamesThatLeadNowhereStayAsGiven)
{
    makeFolder("M\xc3\xa4rsche");
    makeFolder("Latin\xe4");
    const QString utf8 = asDialogShows("M\xc3\xa4rsche");
    EXPECT_EQ(fromDialogPath(utf8), utf8);
    // Latin\xe4 exists, but directly below the root. Gone\xe4 was never made, so the path has to
    // come back unchanged.
    const QString gone = asDialogShows("Gone\xe4/Latin\xe4/x.mid");
    EXPECT_EQ(fromDialogPath(gone), gone) << "nothing below an unknown name is looked up";
    EXPECT_EQ(fromDialogPath(QString()), QString());
    EXPECT_EQ(fromDialogPath(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(DialogPathTest, TwoNamesThatReadAlikeAreLeftForTheCallerToReport)
{
    makeFile("Song\xe4.mid");
    makeFile("Song\xfc.mid");
    const QString shown = asDialogShows("Song\xe4.mid");
    // Both bytes decode to the same U+FFFD, so the text fits two entries and neither may be
    // picked.
    ASSERT_EQ(shown, asDialogShows("Song\xfc.mid"));
    EXPECT_EQ(fromDialogPath(shown), shown);
}

TEST_F(DialogPathTest, AReservedCharacterInAUtf8NameFindsThatNameNotTheByte)
{
    // U+F7E4 in UTF-8 beside the lone byte 0xE4 it stands for in the program's form.
    makeFile("Song\xef\x9f\xa4.mid");
    makeFile("Song\xe4.mid");
    const QString shown = asDialogShows("Song\xef\x9f\xa4.mid");
    // encodePath turns U+F7E4 into the single byte 0xE4, which is why the unresolved text leads to
    // the second file.
    EXPECT_EQ(encodePath(shown), m_root + "/Song\xe4.mid") << "read as given it would name the other file";
    const QString resolved = fromDialogPath(shown);
    EXPECT_EQ(encodePath(resolved), m_root + "/Song\xef\x9f\xa4.mid");
}

} // namespace
} // namespace sdx::platform
