#include "CliTestSupport.h"

#include "catalogue/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>

namespace sdx::cli::test {
namespace {

class CliCreateCatalogueTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    CliResult create(const QStringList& args) const
    {
        return runCli(QStringList { QStringLiteral("create-catalogue") } + args, home.path());
    }

    QTemporaryDir dir;
    QTemporaryDir home;
};

TEST_F(CliCreateCatalogueTest, ANewPathGetsAnEmptyCatalogue)
{
    const QString file = path("new.mdb");

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QString());
    ASSERT_TRUE(QFileInfo::exists(file));
    auto database = catalogue::Database::open(file);
    for (const char* table : { "tabData", "tabStyle", "tabClass" }) {
        QSqlQuery query(database->connection());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))) << table;
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0) << table;
    }
}

TEST_F(CliCreateCatalogueTest, AnExistingCatalogueIsLeftAsItIs)
{
    const QString file = path("kept.mdb");
    ASSERT_EQ(create({ file }).exitCode, 0);
    {
        auto database = catalogue::Database::open(file);
        QSqlQuery query(database->connection());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO tabStyle (STYLE) VALUES ('Pop')")));
        database->close();
    }
    const QByteArray before = readFile(file);
    const QDateTime changed = QFileInfo(file).lastModified();

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    EXPECT_TRUE(readFile(file) == before) << "the catalogue file was rewritten";
    EXPECT_EQ(QFileInfo(file).lastModified(), changed);
}

TEST_F(CliCreateCatalogueTest, AForeignFileIsRefusedAndLeftUntouched)
{
    const QString file = path("notes.mdb");
    const QByteArray text("shopping list: milk, bread\n");
    writeFile(file, text);

    const CliResult r = create({ file });

    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(file + QStringLiteral(": "))) << r.err.toStdString();
    EXPECT_TRUE(readFile(file) == text);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

TEST_F(CliCreateCatalogueTest, NeedsExactlyOnePath)
{
    const QStringList cases[] = { {}, { QString() }, { path("a.mdb"), path("b.mdb") } };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(',')).toStdString());
        const CliResult r = create(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("sonduvex-cli create-catalogue: one file expected\n"
                                                    "usage: sonduvex-cli create-catalogue FILE\n")))
            << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("a.mdb")));
    EXPECT_FALSE(QFileInfo::exists(path("b.mdb")));
}

} // namespace
} // namespace sdx::cli::test
