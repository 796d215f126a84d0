/*
 * Checks the texts of the About box as pure functions of version and memory numbers, so the
 * results do not depend on the machine. Only the program's own version is read from the build, and
 * it must be raised here together with the program's.
 */
#include "shell/AboutTexts.h"

#include <gtest/gtest.h>

using namespace sdx::shell;

namespace {

TEST(AboutTexts, VersionTextFromTheFourParts)
{
    struct Case
    {
        int major, minor, build, revision;
        const char* text;
    };
    const Case cases[] = {
        { 2, 50, 0, 47, "Sonduvex32 Version  2.50.47" },
        // At most three revision digits; the build number is never shown.
        { 2, 50, 0, 1234, "Sonduvex32 Version  2.50.123" },
        { 2, 50, 7, 0, "Sonduvex32 Version  2.50.0" },
        { 1, 0, 3, 5, "Sonduvex32 Version  1.0.5" },
        { 65535, 65535, 65535, 65535, "Sonduvex32 Version  65535.65535.655" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionText(fileVersion(c.major, c.minor, c.build, c.revision)), QString::fromLatin1(c.text));
}

TEST(AboutTexts, TheProgramsOwnVersionIsTheBuildsVersion)
{
    const FileVersion version = programFileVersion();
    // Each half packs two 16-bit parts: (2 << 16) | 50 = 131122 for major and minor, and 47 alone
    // in the low half because the build number is 0.
    EXPECT_EQ(version.high, (2u << 16) | 50u);
    EXPECT_EQ(version.low, 47u);
    EXPECT_EQ(versionText(version), QStringLiteral("Sonduvex32 Version  2.50.47"));
}

TEST(AboutTexts, MemoryInKilobytes)
{
    struct Case
    {
        std::uint64_t totalBytes;
        int load;
        const char* total;
        const char* available;
    };
    // The load is the percentage in use, taken off the total before rounding: 37 % of 16777216 KB
    // leaves 10569646.08, shown as 10569646.
    const Case cases[] = {
        { 32ull << 20, 50, "32768 KB", "16384 KB" },
        { 32ull << 20, 0, "32768 KB", "32768 KB" },
        { 32ull << 20, 100, "32768 KB", "0 KB" },
        // Halves go to the even neighbour: 1.5 -> 2, 2.5 -> 2; 3.5 - 1.75 = 1.75 -> 2.
        { 1536, 0, "2 KB", "2 KB" },
        { 2560, 0, "2 KB", "2 KB" },
        { 3584, 50, "4 KB", "2 KB" },
        { 16ull << 30, 37, "16777216 KB", "10569646 KB" },
        { 0, 0, "0 KB", "0 KB" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(totalMemoryText(c.totalBytes), QString::fromLatin1(c.total)) << c.totalBytes;
        EXPECT_EQ(availableMemoryText(c.totalBytes, c.load), QString::fromLatin1(c.available))
            << c.totalBytes << " " << c.load;
    }
}

} // namespace
