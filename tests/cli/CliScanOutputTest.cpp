/*
 * Runs `scan` on a fresh temporary folder and checks what it prints when the volume's label stops
 * it. Whether that happens depends on the machine, so the test skips itself when the scan
 * succeeds.
 */
#include "CliTestSupport.h"

#include <QDir>

namespace sdx::cli::test {
namespace {

TEST(CliScanVolumeTest, AVolumeWhoseLabelTheScanCannotTakeSaysWhatToDoOnTheCommandLine)
{
    QTemporaryDir home;
    QTemporaryDir folder;
    const QString catalogue = folder.path() + QStringLiteral("/c.mdb");

    const CliResult r
        = runCli({ QStringLiteral("scan"), folder.path(), QStringLiteral("--catalogue"), catalogue }, home.path());

    if (r.exitCode == 0)
        GTEST_SKIP() << "the temporary folder lies on a volume with a readable label";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Sonduvex32: "))) << r.err.toStdString();
    if (r.err.contains(QStringLiteral("_CheckVolume)"))) {
        // The look-up failed: the box names the volume and what it needs.
        EXPECT_TRUE(r.err.contains(QStringLiteral(" The label of the volume mounted at "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("so it needs a label that can be read.\n"))) << r.err.toStdString();
    }
    // The closing hint is expected after either kind of refusal, and it names the folder exactly
    // as it was given.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("sonduvex-cli scan: %1: to scan it all the same, give its volume's "
                                              "label with --assume-volume-label LABEL\n")
                                   .arg(folder.path())))
        << r.err.toStdString();
    // A refused scan leaves no catalogue file behind.
    EXPECT_FALSE(QFileInfo::exists(catalogue));
}

} // namespace
} // namespace sdx::cli::test
