/*
 * Checks how the path of the catalogue is chosen: a usable setting first, then the default path,
 * then an open dialog whose choice is stored in the settings. The fixture gives each test its own
 * temporary folder, in-memory settings and a toolkit that plays back prepared answers, so no real
 * dialog appears. The function under test is passed neither the settings nor the toolkit, yet its
 * effects show up in both. A test therefore prepares them first, calls resolve(), then reads the
 * stored value, the write count and the recorded dialogs.
 */
#include "catalogue/DatabaseLocation.h"

#include "catalogue/Database.h"

#include "platform/ProgramFolder.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

class DatabaseLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that was not created.
        ASSERT_TRUE(m_dir.isValid());
        // Only the path is set here. The file is missing until a test creates it, which is how the
        // tests choose between a present and an absent default.
        m_default = m_dir.filePath(QStringLiteral("Sonduvex.mdb"));
    }

    // Creates an empty file, which is enough because choosing a path does not need a readable
    // catalogue. The check is an EXPECT since ASSERT cannot be used in a function that returns a
    // value.
    QString makeFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QString resolve()
    {
        return sfGetDatabaseName(m_default, [this] { m_events << QStringLiteral("splash closed"); });
    }

    QTemporaryDir m_dir;
    QString m_default;
    // Stays empty unless the callback passed by the test runs, so it shows both whether and how
    // often the splash was closed.
    QStringList m_events;
    test::MemorySettings m_settings;
    test::ScriptedToolkit m_toolkit;
};

// A server is not looked for as a file: opening it says whether it is there.
TEST_F(DatabaseLocation, AServerLocationIsTakenWithoutTheDialog)
{
    const QString location = QStringLiteral("postgresql://nas/midi");
    // Inserting straight into the map does not count as a write, so writes() covers only what the
    // code under test stores.
    m_settings.m_values.insert(key::DatabaseName, location);
    EXPECT_EQ(resolve(), location);
    EXPECT_TRUE(m_toolkit.openRequests().isEmpty());
    EXPECT_EQ(m_settings.writes(), 0);
}

TEST_F(DatabaseLocation, ACommandsCatalogueIsAnAbsolutePathOrALocationAsGiven)
{
    setProgramFolder(m_dir.path());
    EXPECT_EQ(commandCatalogue(QString()), QFileInfo(defaultDatabasePath()).absoluteFilePath());
    // A relative name is resolved against the current directory, not against the program folder
    // set above.
    EXPECT_EQ(commandCatalogue(QStringLiteral("a.mdb")), QDir::current().absoluteFilePath(QStringLiteral("a.mdb")));
    EXPECT_EQ(commandCatalogue(QStringLiteral("postgresql://nas/midi")), QStringLiteral("postgresql://nas/midi"));
    setProgramFolder(QString());
}

TEST_F(DatabaseLocation, DefaultFileIsUsedWithoutWritingTheSetting)
{
    makeFile(QStringLiteral("Sonduvex.mdb"));
    EXPECT_EQ(resolve(), m_default);
    EXPECT_EQ(m_settings.writes(), 0);
    EXPECT_TRUE(m_toolkit.openRequests().isEmpty());
    // Without a dialog there is no reason to close the splash, so the callback must not have run.
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(DatabaseLocation, SettingWinsOverTheDefault)
{
    makeFile(QStringLiteral("Sonduvex.mdb"));
    // Both files exist, so only precedence can decide the result.
    const QString other = makeFile(QStringLiteral("Other.mdb"));
    m_settings.m_values.insert(key::DatabaseName, other);
    EXPECT_EQ(resolve(), other);
    EXPECT_TRUE(m_toolkit.openRequests().isEmpty());
}

TEST_F(DatabaseLocation, StaleSettingAsksPresetWithItAndStoresTheChoice)
{
    const QString stale = m_dir.filePath(QStringLiteral("deleted.mdb"));
    const QString chosen = makeFile(QStringLiteral("Chosen.mdb"));
    m_settings.m_values.insert(key::DatabaseName, stale);
    m_toolkit.answerOpen({ 0, chosen });
    EXPECT_EQ(resolve(), chosen);
    EXPECT_EQ(m_settings.m_values.value(key::DatabaseName), chosen);
    ASSERT_EQ(m_toolkit.openRequests().size(), 1);
    const FileDialogRequest& request = m_toolkit.openRequests().first();
    EXPECT_EQ(request.title, QStringLiteral("Sonduvex Open database"));
    EXPECT_EQ(request.filter, QStringLiteral("Access DBs (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*"));
    EXPECT_EQ(request.defaultExt, QStringLiteral(".MDB"));
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.fileName, stale);
    EXPECT_EQ(m_events, QStringList({ QStringLiteral("splash closed") }));
}

TEST_F(DatabaseLocation, AChoiceTheSettingsCannotKeepIsReported)
{
    const QString chosen = makeFile(QStringLiteral("Chosen.mdb"));
    struct Case
    {
        int answer;
        QString result;
        bool stored;
    };
    const Case cases[] = {
        { answer::Ignore, chosen, false }, // opened for this run
        { answer::Retry, chosen, true }, // the store takes it the second time
        { answer::Abort, QString(), false }, // given up like a cancelled dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_toolkit.clear();
        // Retry leaves the chosen path stored. Kept for the Abort pass, it would name an existing
        // file and be returned without any dialog or box.
        m_settings.m_values.clear();
        // Set again on each pass because the Retry case switches it off.
        m_settings.failWrites = true;
        m_toolkit.answerOpen({ 0, chosen });
        m_toolkit.answerBox(c.answer);
        // While the box is open the user makes the settings folder writable again.
        m_toolkit.onBox = [this, &c](const test::ScriptedToolkit::Box&) {
            if (c.answer == answer::Retry)
                m_settings.failWrites = false;
        };
        EXPECT_EQ(resolve(), c.result);
        ASSERT_EQ(m_toolkit.boxes().size(), 1) << "reported, not swallowed";
        EXPECT_TRUE(m_toolkit.boxes()[0].text.startsWith(QStringLiteral("oops! it's not a feature, it's a bug")));
        EXPECT_TRUE(m_toolkit.boxes()[0].text.endsWith(QStringLiteral("Permission denied")));
        EXPECT_EQ(m_settings.m_values.value(key::DatabaseName), c.stored ? chosen : QString());
    }
    // The handler refers to the loop's case, which ends with this test body, while the toolkit
    // lives on in the fixture.
    m_toolkit.onBox = nullptr;
}

TEST_F(DatabaseLocation, SplashClosesBeforeTheDialogShows)
{
    const QString chosen = makeFile(QStringLiteral("Chosen.mdb"));
    m_toolkit.answerOpen({ 0, chosen });
    const QString path = sfGetDatabaseName(m_default, [this] {
        // Records how many dialogs had been shown when the callback ran; 0 proves that the splash
        // closed first.
        m_events << QStringLiteral("splash closed, dialogs shown: %1").arg(m_toolkit.openRequests().size());
    });
    EXPECT_EQ(path, chosen);
    EXPECT_EQ(m_events.value(0), QStringLiteral("splash closed, dialogs shown: 0"));
}

TEST_F(DatabaseLocation, CancelGivesAnEmptyPathAndLeavesTheSetting)
{
    const QString stale = m_dir.filePath(QStringLiteral("deleted.mdb"));
    m_settings.m_values.insert(key::DatabaseName, stale);
    m_toolkit.answerOpenCancel();
    EXPECT_EQ(resolve(), QString());
    EXPECT_EQ(m_settings.m_values.value(key::DatabaseName), stale);
    EXPECT_EQ(m_settings.writes(), 0);
}

TEST_F(DatabaseLocation, NoSettingAndNoDefaultAsksPresetWithTheDefault)
{
    m_toolkit.answerOpenCancel();
    EXPECT_EQ(resolve(), QString());
    ASSERT_EQ(m_toolkit.openRequests().size(), 1);
    EXPECT_EQ(m_toolkit.openRequests().first().fileName, m_default);
    EXPECT_FALSE(m_settings.contains(key::DatabaseName));
}

TEST_F(DatabaseLocation, AChosenPathThatIsGoneAsksAgainAndKeepsTheLastChoice)
{
    const QString vanished = m_dir.filePath(QStringLiteral("vanished.mdb"));
    const QString chosen = makeFile(QStringLiteral("Chosen.mdb"));
    // Answers are used in the order they are queued: the missing file first, then the existing
    // one.
    m_toolkit.answerOpen({ 0, vanished });
    m_toolkit.answerOpen({ 0, chosen });
    EXPECT_EQ(resolve(), chosen);
    ASSERT_EQ(m_toolkit.openRequests().size(), 2);
    EXPECT_EQ(m_toolkit.openRequests()[1].fileName, vanished);
    EXPECT_EQ(m_settings.m_values.value(key::DatabaseName), chosen);
    // Each choice is stored before it is checked for existence: one write for the vanished path
    // and one for the chosen one.
    EXPECT_EQ(m_settings.writes(), 2);
}

TEST_F(DatabaseLocation, AFolderIsNotACatalogueFile)
{
    // The folder exists, so a test for mere existence would accept it; the dialog shows that a
    // regular file is required.
    m_settings.m_values.insert(key::DatabaseName, m_dir.path());
    m_toolkit.answerOpenCancel();
    EXPECT_EQ(resolve(), QString());
    EXPECT_EQ(m_toolkit.openRequests().size(), 1);
}

TEST_F(DatabaseLocation, DefaultPathIsInTheProgramFolder)
{
    const QString before = programFolder();
    setProgramFolder(m_dir.path());
    EXPECT_EQ(defaultDatabasePath(), m_dir.path() + QStringLiteral("/Sonduvex.mdb"));
    setProgramFolder(before);
}

} // namespace

// A system-wide installation: the program folder cannot be written, so the default
// catalogue lives in the user's data folder, made empty at the first start.
TEST_F(DatabaseLocation, AProgramFolderThatCannotBeWrittenGetsTheCatalogueMadeInTheDataFolder)
{
    const QString program = m_dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    bool mounted = false;
    // Permission bits do not stop root from writing, so root needs a read-only mount instead.
    // Either way can fail to take effect, hence the access check that follows.
    if (::geteuid() == 0)
        mounted = ::mount("tmpfs", QFile::encodeName(program).constData(), "tmpfs", MS_RDONLY, nullptr) == 0;
    else
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    if (::access(QFile::encodeName(program).constData(), W_OK) == 0)
        GTEST_SKIP() << "no read-only folder could be made here";
    const QString savedProgram = programFolder();
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    setProgramFolder(program);
    // Moves the user's data folder into the temporary one, so the catalogue is not made in the
    // real home folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));

    const QString expected = m_dir.filePath(QStringLiteral("data/Sonduvex32/Sonduvex.mdb"));
    EXPECT_EQ(defaultDatabasePath(), expected);
    // The default is missing here too, but unlike in NoSettingAndNoDefaultAsksPresetWithTheDefault
    // it is created rather than asked for.
    EXPECT_EQ(sfGetDatabaseName(defaultDatabasePath()), expected);
    EXPECT_TRUE(QFileInfo(expected).isFile());
    EXPECT_TRUE(m_toolkit.openRequests().isEmpty());
    EXPECT_NO_THROW(Database::open(expected)); // a real, empty catalogue

    // A catalogue the user chose elsewhere and then lost is asked for, never made.
    m_settings.m_values.insert(key::DatabaseName, m_dir.filePath(QStringLiteral("gone.mdb")));
    // A nonzero first value with no path ends the search with an empty result, like a cancelled
    // dialog.
    m_toolkit.answerOpen({ 32755, QString() });
    EXPECT_EQ(sfGetDatabaseName(defaultDatabasePath()), QString());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("gone.mdb"))));

    // Has to happen before the fixture removes its temporary folder, since a mount point cannot be
    // deleted. The checks above are EXPECTs, so a failed one still reaches this cleanup.
    if (mounted)
        ::umount(QFile::encodeName(program).constData());
    setProgramFolder(savedProgram);
    qputenv("XDG_DATA_HOME", savedDataHome);
}
