// copy-catalogue with a server catalogue: tables of many portions copied whole and in
// flat memory, and one state of FROM copied while another client writes to it.

#include "catalogue/CatalogueCopy.h"
#include "catalogue/Database.h"
#include "support/TempCatalogue.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace sdx;
using namespace sdx::catalogue;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// "table rows digest" of each table, for comparing two catalogues' contents.
QStringList summary(const QList<CopiedTable>& tables)
{
    QStringList lines;
    for (const CopiedTable& table : tables)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(table.table)
                     .arg(table.rows)
                     .arg(QString::fromLatin1(table.digest.toHex()));
    return lines;
}

long peakKilobytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ServerCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.available())
            GTEST_SKIP() << server.reason().toStdString();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(Database::createIfMissing(server.location()));
    }

    // Records 1..count made by the server itself (the test holds none of it), each with
    // a fingerprint, music details of detailBytes and two programs.
    void fill(int count, int detailBytes) const
    {
        server.execute(QStringLiteral(
            "INSERT INTO \"tabData\" (\"RecordKey\", \"Title\", \"LongName\", \"DiskVolume\", \"FileSize\") "
            "SELECT g, 'Title ' || g, '/midi/' || g || '.mid', 'DISK', g FROM generate_series(1, %1) g; "
            "SELECT setval(pg_get_serial_sequence('\"tabData\"', 'RecordKey'), %1); "
            "INSERT INTO \"tabFingerprint\" (\"RecordKey\", \"ContentHash\", \"MusicNotes\") SELECT g, "
            "md5(g::text), g FROM generate_series(1, %1) g; "
            "INSERT INTO \"tabMusic\" (\"RecordKey\", \"Notes\", \"Drums\", \"Polyphony\", \"Lyrics\", "
            "\"Markers\", \"TempoChanges\", \"TimeSignatureChanges\", \"Channels\", \"Details\") SELECT g, g, 0, "
            "1, 0, 0, 0, 0, 1, decode(repeat(md5(g::text), %2), 'hex') FROM generate_series(1, %1) g; "
            "INSERT INTO \"tabMusicProgram\" (\"Program\", \"RecordKey\") SELECT p, g FROM generate_series(1, "
            "%1) g, (VALUES (0), (7)) v(p)")
                           .arg(count)
                           .arg(std::max(1, detailBytes / 16)));
    }

    QString file(const QString& name) const { return work.filePath(name); }

    test::TempServerDatabase server;
    QTemporaryDir work;
};

TEST_F(ServerCopyTest, TablesOfManyPortionsRoundTripServerToFileToServer)
{
    // Several portions of each table, the last one short; tabMusicProgram has a key of
    // two columns whose first repeats across the portions.
    fill(2500, 64);
    const QStringList original = summary(catalogueContents(server.location()));

    const QString middle = file(QStringLiteral("middle.mdb"));
    const QList<CopiedTable> toFile = copyCatalogue(server.location(), middle);
    EXPECT_EQ(summary(toFile), original);
    EXPECT_EQ(summary(catalogueContents(middle)), original);
    EXPECT_EQ(original.filter(QRegularExpression(QStringLiteral("^tabMusicProgram 5000 "))).size(), 1)
        << original.join('\n').toStdString();

    test::TempServerDatabase last;
    ASSERT_TRUE(Database::createIfMissing(last.location()));
    EXPECT_EQ(summary(copyCatalogue(middle, last.location())), original);
    EXPECT_EQ(summary(catalogueContents(last.location())), original);
}

TEST_F(ServerCopyTest, ALargeTableIsCopiedInFlatMemory)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine";
    // 80 MB of music details on the server; a copy that held them at once would grow
    // by at least that much.
    fill(20000, 4096);
    const long before = peakKilobytes();
    copyCatalogue(server.location(), file(QStringLiteral("copy.mdb")));
    const long grown = peakKilobytes() - before;
    EXPECT_LT(grown, 40 * 1024) << grown << " kB";
}

TEST_F(ServerCopyTest, TheCopyIsTheStateAtItsStartWhileAnotherClientWrites)
{
    fill(3000, 16);
    const QStringList atStart = summary(catalogueContents(server.location()));

    const auto otherClient = [&](const QStringList& args) {
        QProcess child;
        child.start(QStringLiteral(SDX_SERVER_CHANGE_CHILD), QStringList { server.location() } + args);
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.readAllStandardOutput(), QByteArray("done\n")) << args.join(' ').toStdString();
    };
    bool changed = false;
    const QString target = file(QStringLiteral("copy.mdb"));
    // Between two portions of tabData: records not read yet are changed and deleted
    // (their fingerprints and details with them, copied later), and records added.
    const QList<CopiedTable> copied
        = copyCatalogue(server.location(), target, [&](const QString& table, qint64 done, qint64) {
              if (table != QLatin1String("tabData") || done == 0 || changed)
                  return;
              changed = true;
              otherClient({ QStringLiteral("edit"), QStringLiteral("Title 2500"), QStringLiteral("changed") });
              otherClient({ QStringLiteral("delete"), QStringLiteral("Title 2600") });
              otherClient({ QStringLiteral("add"), QStringLiteral("added"), QStringLiteral("3") });
          });

    ASSERT_TRUE(changed);
    EXPECT_EQ(summary(copied), atStart);
    EXPECT_EQ(summary(catalogueContents(target)), atStart);
    // The other client's changes are there, on the server only.
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabData\"")), QStringLiteral("3002"));
    EXPECT_EQ(server.value(QStringLiteral("SELECT count(*) FROM \"tabMusicProgram\"")), QStringLiteral("5998"));
    EXPECT_NE(summary(catalogueContents(server.location())), atStart);
}

} // namespace
