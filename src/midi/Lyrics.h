#pragma once

#include "midi/Failure.h"

#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace sdx::midi {

// Result of a directory look-up for a plain file.
enum class PlainFileLookup { Found, Absent, Failed };

// Looks up a path as a plain file. Folders, hidden files (a name starting with ".")
// and other kinds of entries are Absent; a look-up the file system could not answer
// (permission, device) is Failed with the error set.
PlainFileLookup lookUpPlainFile(const std::string& path, std::error_code& error);

// fFileExists: true for a plain, not hidden file; any failure counts as absent.
bool fileExists(const std::string& path);

// The lyrics text file of a MIDI file: the extension of the file name (never of a
// folder) replaced by "TXT"; a file name without an extension gets ".TXT" appended.
std::string lyricsFileName(const std::string& midiPath);

// The lyrics text file that lies beside the MIDI file, found as GetLyricsInfo finds
// it; empty when there is none or the look-up failed (error set).
std::string findLyricsFile(const std::string& midiPath, std::error_code& error);

// True when the lyrics text file lies beside the MIDI file. The extension matches
// without regard to case (SONG.TXT, song.txt, Song.Txt ...) while the name before it
// must match exactly, as names do on this file system. A look-up that fails is
// reported and gives false.
bool GetLyricsInfo(const std::string& midiPath, FailureSink& sink);

// The lyrics text files of one folder, taken from its listing, so that the lyrics of
// each MIDI file there are answered by GetLyricsInfo's rule without a look-up per
// spelling of the extension.
class FolderLyricsFiles
{
public:
    // Keeps a plain, not hidden file's name when its extension is "TXT" in any case.
    void addFileName(std::string_view fileName);
    // Whether the lyrics text file of the MIDI file of this name (no folder) is there.
    bool hasLyricsFor(std::string_view midiFileName) const;

private:
    std::unordered_set<std::string> m_names; // the extension in lower case
};

} // namespace sdx::midi
