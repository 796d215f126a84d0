/*
 * Checks how the lyrics text of a MIDI file is found: in the same folder, with the same name
 * before the last dot and the extension TXT in any case. lyricsFileName() is tested on names
 * alone, GetLyricsInfo() and fileExists() on real files in a temporary folder, and
 * FolderLyricsFiles by comparing its answers with the look-up on disk.
 */
#include "midi/Lyrics.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

using namespace sdx::midi;

namespace {

class LyricsTest : public ::testing::Test
{
protected:
    std::string path(const std::string& relative) const { return m_dir.path().toStdString() + "/" + relative; }
    // Makes the parent folders on the way. The stream is a temporary, so the file is written and
    // closed before the function returns.
    void touch(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative)) << "la la la\n";
    }
    // Also demands that nothing was reported, so the test of a failing look-up calls
    // GetLyricsInfo() directly.
    bool lyrics(const std::string& relative)
    {
        CollectingSink sink;
        const bool result = GetLyricsInfo(path(relative), sink);
        EXPECT_TRUE(sink.failures.empty()) << relative;
        return result;
    }
    QTemporaryDir m_dir;
};

// Only a dot behind the last slash counts: the file name in "/my.songs/SONG" has none, so ".TXT"
// is appended.
TEST(LyricsNameTest, ReplacesTheExtensionOfTheFileNameOnly)
{
    EXPECT_EQ(lyricsFileName("/midi/SONG.MID"), "/midi/SONG.TXT");
    EXPECT_EQ(lyricsFileName("/my.songs/SONG.MID"), "/my.songs/SONG.TXT");
    EXPECT_EQ(lyricsFileName("/midi/song.v2.mid"), "/midi/song.v2.TXT");
    EXPECT_EQ(lyricsFileName("/my.songs/SONG"), "/my.songs/SONG.TXT");
    EXPECT_EQ(lyricsFileName("/midi/song."), "/midi/song.TXT");
    EXPECT_EQ(lyricsFileName("/midi/.mid"), "/midi/.TXT");
}

TEST_F(LyricsTest, BesideTheFileInAnySpellingOfTheExtension)
{
    touch("midi/SONG.MID");
    EXPECT_FALSE(lyrics("midi/SONG.MID"));
    touch("midi/SONG.TXT");
    EXPECT_TRUE(lyrics("midi/SONG.MID"));

    touch("midi/other.mid");
    touch("midi/other.txt");
    EXPECT_TRUE(lyrics("midi/other.mid"));
    touch("midi/third.mid");
    touch("midi/third.tXt");
    EXPECT_TRUE(lyrics("midi/third.mid"));
}

// Case is ignored in the extension only: "song" does not stand for "Song".
TEST_F(LyricsTest, TheNameBeforeTheExtensionMustMatchExactly)
{
    touch("midi/Song.mid");
    touch("midi/song.txt");
    EXPECT_FALSE(lyrics("midi/Song.mid"));
}

TEST_F(LyricsTest, DottedFolderNames)
{
    touch("midi.v2/SONG.MID");
    touch("midi.TXT"); // plays no part
    EXPECT_FALSE(lyrics("midi.v2/SONG.MID"));
    touch("midi.v2/SONG.TXT");
    EXPECT_TRUE(lyrics("midi.v2/SONG.MID"));
}

TEST_F(LyricsTest, HiddenFilesAndFoldersDoNotCount)
{
    touch("midi/.song.mid");
    touch("midi/.song.TXT"); // hidden by its leading dot
    EXPECT_FALSE(lyrics("midi/.song.mid"));
    // A folder with the right name does not count as a lyrics file either.
    std::filesystem::create_directories(path("midi/dir.TXT"));
    touch("midi/dir.mid");
    EXPECT_FALSE(lyrics("midi/dir.mid"));
    EXPECT_FALSE(fileExists(path("midi/dir.TXT")));
    EXPECT_FALSE(fileExists(""));
    EXPECT_TRUE(fileExists(path("midi/dir.mid")));
}

TEST_F(LyricsTest, MissingFolderIsAbsentNotAFailure)
{
    EXPECT_FALSE(lyrics("gone/SONG.MID"));
}

TEST_F(LyricsTest, LookUpThatFailsIsReported)
{
    // A link that points to itself cannot be looked up, for any user.
    touch("loop/SONG.MID");
    // The target is relative to the link's own folder, so the link names itself and following it
    // ends in ELOOP.
    std::filesystem::create_symlink("SONG.TXT", path("loop/SONG.TXT"));
    CollectingSink sink;
    EXPECT_FALSE(GetLyricsInfo(path("loop/SONG.MID"), sink));
    ASSERT_EQ(sink.failures.size(), 1u);
    EXPECT_EQ(sink.failures[0].message(), "Too many levels of symbolic links( modSonduvex.(Allgemein)_GetLyricsInfo)");
    EXPECT_EQ(sink.failures[0].osError, ELOOP);
    // fFileExists counts the same failure as absent, silently.
    EXPECT_FALSE(fileExists(path("loop/SONG.TXT")));
}

} // namespace

// The folder's own names answer as the look-up on disk does, for every kind of name.
TEST_F(LyricsTest, AFoldersListingAnswersAsTheLookUpOnDisk)
{
    // The last three must not match: one is hidden, and two have an extension that is only close
    // to txt. "x.txt.txt" belongs to "x.txt.mid" and not to "x.mid".
    const char* const present[] = { "A.TXT", "b.txt", "c.tXt", "Song.txt", "two.dots.TxT", "noext.TXT", "x.txt.txt",
        ".hidden.txt", "short.tx", "e.text" };
    for (const char* name : present)
        touch(std::string("f/") + name);
    FolderLyricsFiles listing;
    for (const char* name : present)
        listing.addFileName(name);

    const char* const midiFiles[] = { "A.mid", "a.mid", "b.MID", "c.rmi", "song.mid", "Song.mid", "two.dots.mid",
        "two.mid", "noext", "x.txt.mid", "x.mid", ".hidden.mid", "short.mid", "e.mid", "missing.mid" };
    for (const char* midi : midiFiles) {
        std::error_code error;
        const bool onDisk = !findLyricsFile(path(std::string("f/") + midi), error).empty();
        EXPECT_EQ(listing.hasLyricsFor(midi), onDisk) << midi;
    }
    // The loop would also pass if both sides gave the same wrong answer, so three answers are
    // fixed here.
    EXPECT_TRUE(listing.hasLyricsFor("A.mid"));
    EXPECT_TRUE(listing.hasLyricsFor("c.rmi"));
    EXPECT_FALSE(listing.hasLyricsFor("song.mid"));
}
