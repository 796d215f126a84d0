/*
 * Checks which file names a pattern accepts, first with the pattern list the scan itself uses,
 * then with a list that mixes stars, question marks and a space after the semicolon.
 */
#include "scan/FilePattern.h"
#include "scan/ScanRun.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

TEST(FilePatternTest, TheScanPatternMatchesMidAndRmiInAnyLetterCase)
{
    const FilePattern pattern(kScanPattern);
    const std::pair<const char*, bool> cases[] = {
        { "song.mid", true },
        { "SONG.MID", true },
        { "Song.Rmi", true },
        { "a.b.mid", true },
        { ".mid", true }, // the walk leaves hidden names out, the pattern does not
        { "song.midi", false },
        { "song.mid.txt", false },
        { "songmid", false },
        { "song.mi", false },
        { "rmi", false },
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(pattern.matches(QString::fromLatin1(name)), matches) << name;
}

TEST(FilePatternTest, GeneralPatternsWithStarsAndQuestionMarks)
{
    // In aXXXbZ.TXT the star takes XXX and the question mark takes Z. ab.txt fails because the
    // question mark needs exactly one character, and filex fails because the second pattern needs
    // a dot.
    const FilePattern pattern(QStringLiteral("a*b?.txt; *.*x"));
    const std::pair<const char*, bool> cases[] = {
        { "ab1.txt", true },
        { "aXXXbZ.TXT", true },
        { "ab.txt", false },
        { "file.xx", true },
        { "filex", false },
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(pattern.matches(QString::fromLatin1(name)), matches) << name;
}

} // namespace
} // namespace sdx::scan
