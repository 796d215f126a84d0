#include "CliTestSupport.h"

namespace sdx::cli::test {
namespace {

const QString kUsage = QStringLiteral("usage: sonduvex-cli info FILE...\n"
                                      "       sonduvex-cli scan FOLDER [--catalogue FILE]\n"
                                      "       sonduvex-cli create-catalogue FILE\n");

TEST(CliCommandTest, AnUnknownCommandOrNoneAtAllPrintsTheUsage)
{
    QTemporaryDir home;
    const QStringList cases[]
        = { { QStringLiteral("frobnicate") }, { QStringLiteral("INFO"), QStringLiteral("x.mid") }, {} };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = runCli(args, home.path());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err, kUsage);
    }
}

} // namespace
} // namespace sdx::cli::test
