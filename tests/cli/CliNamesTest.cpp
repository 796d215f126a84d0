#include "CliTestSupport.h"

#include "catalogue/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sdx::cli::test {
namespace {

// Names a script must get back exactly, as the bytes the file system holds: a line
// break, a tab, a backslash, a comma with quotes, Latin-1, and the very bytes of the
// program's own stand-in for a Latin-1 byte (U+F7E4 in UTF-8).
const QList<QByteArray> kTrickyNames { QByteArrayLiteral("new\nline.mid"), QByteArrayLiteral("tab\there.mid"),
    QByteArrayLiteral("back\\slash.mid"), QByteArrayLiteral("comma, \"quoted\".mid"),
    QByteArrayLiteral("M\xe4rsche.mid"), QByteArrayLiteral("\xef\x9f\xa4 stand-in.mid"),
    QByteArrayLiteral("plain.mid") };

bool fileExists(const QByteArray& path)
{
    struct stat info
    {
    };
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void writeRawFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// The escapes of a text line undone: \\ \n \r \t and \ooo.
QByteArray unescaped(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 'r')
            out += '\r';
        else if (next == 't')
            out += '\t';
        else if (next >= '0' && next <= '3' && i + 2 < text.size()) {
            out += static_cast<char>(((next - '0') << 6) | ((text[i + 1] - '0') << 3) | (text[i + 2] - '0'));
            i += 2;
        } else
            out += next;
    }
    return out;
}

struct RawResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A folder of twins with tricky names, catalogued by a scan; the companion copied
// beside the catalogue, so that the activity log of a run lands there.
class CliNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_music = QFile::encodeName(m_dir.path()) + "/music";
        QDir().mkpath(m_dir.path() + QStringLiteral("/music"));
        m_store = std::make_unique<CommandCatalogue>(m_dir.path() + QStringLiteral("/c.mdb"));
        m_catalogue = m_store->path();
        m_cli = m_dir.path() + QStringLiteral("/sonduvex-cli");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SDX_CLI_PATH), m_cli));
        QFile::setPermissions(m_cli, QFile::permissions(QStringLiteral(SDX_CLI_PATH)));
        sdx::test::TrackBuilder track;
        track.tempo(0, 500000).noteOn(0, 60).raw(480, { 60, 0 }).end();
        const QByteArray song = toByteArray(sdx::test::smf(0, 480, { track }));
        for (const QByteArray& name : kTrickyNames)
            writeRawFile(path(name), song);
    }
    // QTemporaryDir cannot take away names that are no UTF-8.
    void TearDown() override
    {
        for (const QByteArray& name : kTrickyNames)
            ::unlink(path(name).constData());
    }
    QByteArray path(const QByteArray& name) const { return m_music + '/' + name; }

    RawResult cli(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        process.setProcessEnvironment(env);
        process.start(m_cli, args);
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
    }
    // With arguments that are bytes, not texts (QProcess would pass them through UTF-8).
    RawResult cliWithBytes(QList<QByteArray> args) const
    {
        const QByteArray program = QFile::encodeName(m_cli);
        const QByteArray out = QFile::encodeName(m_dir.path()) + "/raw.out";
        const QByteArray err = QFile::encodeName(m_dir.path()) + "/raw.err";
        args.prepend(program);
        std::vector<char*> argv;
        for (QByteArray& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        RawResult result;
        if (::posix_spawn(&child, program.constData(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
                result.exitCode = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = readFile(QFile::decodeName(out));
        result.err = readFile(QFile::decodeName(err));
        return result;
    }
    RawResult scan(const QStringList& more = {}) const
    {
        return cli(QStringList { QStringLiteral("scan"), QFile::decodeName(m_music), QStringLiteral("--catalogue"),
                       m_catalogue, QStringLiteral("--assume-volume-label"), QStringLiteral("DISK") }
            + more);
    }
    QStringList onCatalogue(QStringList args) const { return args << QStringLiteral("--catalogue") << m_catalogue; }

    // Every name of the tricky set, as full paths.
    QSet<QByteArray> allPaths() const
    {
        QSet<QByteArray> paths;
        for (const QByteArray& name : kTrickyNames)
            paths.insert(path(name));
        return paths;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CommandCatalogue> m_store;
    QByteArray m_music;
    QString m_catalogue;
    QString m_cli;
};

TEST_F(CliNamesTest, ScanReportsEveryAddedNameOnOneLineEscapedOrEndedWithNul)
{
    const RawResult text = scan({ QStringLiteral("--report-added") });
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    QSet<QByteArray> named;
    for (const QByteArray& line : text.out.split('\n')) {
        if (line.startsWith("added\t"))
            named.insert(unescaped(line.mid(6)));
        else // the summary, which names no file
            EXPECT_TRUE(line.isEmpty() || line.contains(":")) << line.toStdString();
    }
    EXPECT_EQ(named, allPaths());
    EXPECT_TRUE(text.out.contains("added\t" + m_music + "/new\\nline.mid\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("added\t" + m_music + "/back\\\\slash.mid\n"));
    EXPECT_TRUE(text.out.contains("added\t" + m_music + "/M\xe4rsche.mid\n")); // the name's own byte

    // A new catalogue, to which the scan adds every file again.
    QFile::remove(m_catalogue);
    m_store = std::make_unique<CommandCatalogue>(m_dir.path() + QStringLiteral("/c.mdb"));
    m_catalogue = m_store->path();
    const RawResult nul = scan({ QStringLiteral("--report-added"), QStringLiteral("-0") });
    ASSERT_EQ(nul.exitCode, 0) << nul.err.toStdString();
    ASSERT_TRUE(nul.out.endsWith('\0'));
    QSet<QByteArray> raw;
    for (const QByteArray& entry : nul.out.chopped(1).split('\0')) {
        ASSERT_TRUE(entry.startsWith("added\t")) << entry.toStdString();
        raw.insert(entry.mid(6));
        EXPECT_TRUE(fileExists(entry.mid(6))) << entry.toStdString();
    }
    EXPECT_EQ(raw, allPaths());
    EXPECT_TRUE(nul.err.contains("added:       7\n")) << nul.err.toStdString(); // the summary moved aside
}

TEST_F(CliNamesTest, DuplicatesTextNamesEveryFileOnItsGroupsLineOrOnePerNulEndedLine)
{
    ASSERT_EQ(scan().exitCode, 0);

    const RawResult text = cli(onCatalogue({ QStringLiteral("duplicates") }));
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QList<QByteArray> lines = text.out.split('\n');
    ASSERT_EQ(lines.size(), 2) << text.out.toStdString(); // one group and the final line end
    const QList<QByteArray> fields = lines[0].split('\t');
    ASSERT_EQ(fields.size(), 1 + 3 * kTrickyNames.size()) << lines[0].toStdString();
    EXPECT_EQ(fields[0], "7 files");
    QSet<QByteArray> named;
    for (qsizetype i = 3; i < fields.size(); i += 3)
        named.insert(unescaped(fields[i]));
    EXPECT_EQ(named, allPaths());

    const RawResult nul = cli(onCatalogue({ QStringLiteral("duplicates"), QStringLiteral("--null") }));
    ASSERT_EQ(nul.exitCode, 0) << nul.err.toStdString();
    ASSERT_TRUE(nul.out.endsWith('\0'));
    QSet<QByteArray> raw;
    for (const QByteArray& entry : nul.out.chopped(1).split('\0')) {
        // group, size, volume, then the name as it is, tabs and all
        const QList<QByteArray> parts = entry.split('\t');
        ASSERT_GE(parts.size(), 4) << entry.toStdString();
        EXPECT_EQ(parts[0], "1");
        EXPECT_EQ(parts[2], "DISK");
        const QByteArray name = entry.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3);
        EXPECT_TRUE(fileExists(name)) << name.toStdString();
        raw.insert(name);
    }
    EXPECT_EQ(raw, allPaths());
}

TEST_F(CliNamesTest, CsvAndTheRecordLineCarryTheNamesOwnBytes)
{
    ASSERT_EQ(scan().exitCode, 0);

    const RawResult csv
        = cli(onCatalogue({ QStringLiteral("find"), QStringLiteral("--format"), QStringLiteral("csv") }));
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_TRUE(csv.out.contains("," + m_music + "/M\xe4rsche.mid,")) << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(",\"" + m_music + "/new\nline.mid\",")) << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(",\"" + m_music + "/comma, \"\"quoted\"\".mid\","));
    EXPECT_TRUE(csv.out.contains("," + m_music + "/\xef\x9f\xa4 stand-in.mid,"));
    EXPECT_FALSE(csv.out.contains("\xef\x9f\xa4.mid")); // no stand-in where the name has a Latin-1 byte

    const RawResult line = cli(onCatalogue({ QStringLiteral("find"), QStringLiteral("--format"), QStringLiteral("line"),
        QStringLiteral("-0"), QStringLiteral("--sort"), QStringLiteral("LongName") }));
    ASSERT_EQ(line.exitCode, 0) << line.err.toStdString();
    ASSERT_TRUE(line.out.endsWith('\0'));
    const QList<QByteArray> records = line.out.chopped(1).split('\0');
    ASSERT_EQ(records.size(), kTrickyNames.size()) << line.out.toStdString();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                  [&](const QByteArray& r) { return r.contains(m_music + "/M\xe4rsche.mid"); }),
        1);
}

// What a script relies on: every name the JSON prints opens its file.
TEST_F(CliNamesTest, EveryNameOfTheJsonOutputOpensItsFileInPython)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(scan().exitCode, 0);
    const RawResult json
        = cli(onCatalogue({ QStringLiteral("find"), QStringLiteral("--format"), QStringLiteral("json") }));
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.out.contains("M\\udce4rsche.mid")) << json.out.toStdString();

    QProcess py;
    py.start(python,
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json, os, sys\n"
                "names = [json.loads(l)['LongName'] for l in sys.stdin.buffer.read().split(b'\\n') if l]\n"
                "for n in names:\n"
                "    assert os.path.exists(n), repr(n)\n"
                "    open(n, 'rb').close()\n"
                "print(sorted(os.fsencode(n) for n in names) == sorted(os.path.join(os.fsencode(sys.argv[1]), f) for f "
                "in os.listdir(os.fsencode(sys.argv[1]))), len(names))\n"),
            QFile::decodeName(m_music) });
    py.write(json.out);
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput(), "True 7\n");
}

// info and duplicates write their JSON the same way.
TEST_F(CliNamesTest, InfoAndDuplicatesJsonWriteUndecodableBytesAsSurrogateEscapes)
{
    const RawResult info = cliWithBytes({ "info", path("M\xe4rsche.mid"), path("new\nline.mid") });
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("\"LongName\":\"" + m_music + "/M\\udce4rsche.mid\",")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("\"LongName\":\"" + m_music + "/new\\nline.mid\",")) << info.out.toStdString();
    EXPECT_EQ(info.out.count('\n'), 2);

    ASSERT_EQ(scan().exitCode, 0);
    const RawResult twins
        = cli(onCatalogue({ QStringLiteral("duplicates"), QStringLiteral("--format"), QStringLiteral("json") }));
    ASSERT_EQ(twins.exitCode, 0) << twins.err.toStdString();
    EXPECT_TRUE(twins.out.startsWith("{\"count\":7,\"files\":[{\"DiskVolume\":\"DISK\",\"FileSize\":"))
        << twins.out.toStdString();
    EXPECT_TRUE(twins.out.contains("\"LongName\":\"" + m_music + "/M\\udce4rsche.mid\"}")) << twins.out.toStdString();
    EXPECT_TRUE(twins.out.contains("\"LongName\":\"" + m_music + "/\\udcef\\udc9f\\udca4 stand-in.mid\"}"))
        << twins.out.toStdString();
}

TEST_F(CliNamesTest, CompareNamesEveryMissingFileAndExitsWithOne)
{
    ASSERT_EQ(scan().exitCode, 0);
    const QList<QByteArray> gone { path("new\nline.mid"), path("M\xe4rsche.mid") };
    for (const QByteArray& p : gone)
        ASSERT_EQ(::unlink(p.constData()), 0);

    const RawResult text = cli(onCatalogue({ QStringLiteral("compare") }));
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("missing\t" + m_music + "/new\\nline.mid\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("missing\t" + m_music + "/M\xe4rsche.mid\n")) << text.out.toStdString();
    EXPECT_EQ(text.out.count("missing\t"), 2);
    EXPECT_TRUE(text.out.contains("\nmissing:     2\n")) << text.out.toStdString();

    const RawResult nul = cli(onCatalogue({ QStringLiteral("compare"), QStringLiteral("-0") }));
    EXPECT_EQ(nul.exitCode, 1);
    ASSERT_TRUE(nul.out.endsWith('\0')) << nul.err.toStdString();
    QSet<QByteArray> raw;
    for (const QByteArray& entry : nul.out.chopped(1).split('\0')) {
        ASSERT_TRUE(entry.startsWith("missing\t")) << entry.toStdString();
        raw.insert(entry.mid(8));
    }
    EXPECT_EQ(raw, QSet<QByteArray>(gone.begin(), gone.end()));
    EXPECT_TRUE(nul.err.contains("missing:     2\n")) << nul.err.toStdString();

    const RawResult json
        = cli(onCatalogue({ QStringLiteral("compare"), QStringLiteral("--format"), QStringLiteral("json") }));
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out.count('\n'), 2) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(
        "{\"DiskVolume\":\"DISK\",\"LongName\":\"" + m_music + "/M\\udce4rsche.mid\",\"status\":\"missing\"}\n"))
        << json.out.toStdString();
    EXPECT_TRUE(json.out.contains("/new\\nline.mid\",\"status\":\"missing\"}\n")) << json.out.toStdString();

    // Nothing missing: nothing named, status 0.
    const RawResult none = cli(onCatalogue({ QStringLiteral("compare"), QStringLiteral("--where"),
        QStringLiteral("LongName=") + QFile::decodeName(path("plain")) }));
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_FALSE(none.out.contains("missing\t")) << none.out.toStdString();
}

TEST_F(CliNamesTest, UpdateNamesTheFilesItCouldNotRead)
{
    ASSERT_EQ(scan().exitCode, 0);
    ASSERT_EQ(::unlink(path("tab\there.mid").constData()), 0);

    const RawResult r = cli(onCatalogue({ QStringLiteral("update") }));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString(); // a missing file is logged and handled
    EXPECT_TRUE(r.out.startsWith("missing\t" + m_music + "/tab\\there.mid\ncatalogue:   ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nrewritten:   6\nmissing:     1\n")) << r.out.toStdString();
}

} // namespace
} // namespace sdx::cli::test
