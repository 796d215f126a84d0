/*
 * Decides whether a lyrics text file lies beside a MIDI file, in two ways that follow the same
 * naming rule. The single look-up builds the name, then asks the file system once per spelling of
 * the extension until one is found or a look-up fails. The folder variant collects the names from
 * a listing under a lower-case extension, so addFileName must have run over the listing before
 * hasLyricsFor is asked.
 */
#include "midi/Lyrics.h"

#include <filesystem>

#include <cctype>

namespace sdx::midi {
namespace {

std::size_t fileNameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The name with its last three characters (the extension) in lower case.
std::string withLowerExtension(std::string name)
{
    for (std::size_t i = name.size() >= 3 ? name.size() - 3 : 0; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

} // namespace

PlainFileLookup lookUpPlainFile(const std::string& path, std::error_code& error)
{
    error.clear();
    if (path.empty())
        return PlainFileLookup::Absent;
    const std::size_t nameStart = fileNameStart(path);
    if (nameStart < path.size() && path[nameStart] == '.')
        return PlainFileLookup::Absent; // hidden
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing path can set the error code as well; it is cleared so that a set error tells
    // callers only of a look-up that failed.
    if (status.type() == std::filesystem::file_type::not_found) {
        error.clear();
        return PlainFileLookup::Absent;
    }
    if (error)
        return PlainFileLookup::Failed;
    return status.type() == std::filesystem::file_type::regular ? PlainFileLookup::Found : PlainFileLookup::Absent;
}

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return lookUpPlainFile(path, ignored) == PlainFileLookup::Found;
}

std::string lyricsFileName(const std::string& midiPath)
{
    const std::size_t nameStart = fileNameStart(midiPath);
    const std::size_t dot = midiPath.find_last_of('.');
    // A dot before the file name belongs to a folder: "/a.b/song" gives "/a.b/song.TXT", not
    // "/a.TXT".
    if (dot == std::string::npos || dot < nameStart)
        return midiPath + ".TXT";
    return midiPath.substr(0, dot + 1) + "TXT";
}

std::string findLyricsFile(const std::string& midiPath, std::error_code& error)
{
    error.clear();
    std::string candidate = lyricsFileName(midiPath);
    // The name ends in three extension letters here, so each spelling overwrites the previous one
    // in place.
    const std::size_t ext = candidate.size() - 3;
    // Every spelling of the extension, the program's own "TXT" and "txt" first.
    static constexpr const char* kSpellings[] = { "TXT", "txt", "Txt", "TXt", "TxT", "tXT", "tXt", "txT" };
    for (const char* spelling : kSpellings) {
        candidate.replace(ext, 3, spelling);
        switch (lookUpPlainFile(candidate, error)) {
        case PlainFileLookup::Found:
            return candidate;
        // The search stops at a failure, because the next look-up would clear the error the caller
        // has to see.
        case PlainFileLookup::Failed:
            return {};
        case PlainFileLookup::Absent:
            break;
        }
    }
    return {};
}

bool GetLyricsInfo(const std::string& midiPath, FailureSink& sink)
{
    std::error_code error;
    const bool found = !findLyricsFile(midiPath, error).empty();
    if (error)
        sink.report({ 0, error.message(), tag::GetLyricsInfo, error.value() });
    return found;
}

void FolderLyricsFiles::addFileName(std::string_view fileName)
{
    if (fileName.size() < 4 || fileName.front() == '.')
        return;
    const std::string_view extension = fileName.substr(fileName.size() - 4);
    static constexpr std::string_view kTxt = ".txt";
    for (std::size_t i = 0; i < kTxt.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(extension[i])) != kTxt[i])
            return;
    }
    m_names.insert(withLowerExtension(std::string(fileName)));
}

bool FolderLyricsFiles::hasLyricsFor(std::string_view midiFileName) const
{
    if (midiFileName.empty() || midiFileName.front() == '.')
        return false;
    // "Song.mid" becomes "Song.TXT" and then "Song.txt", the form under which addFileName stored a
    // listed "Song.TxT".
    return m_names.contains(withLowerExtension(lyricsFileName(std::string(midiFileName))));
}

} // namespace sdx::midi
