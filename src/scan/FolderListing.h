#pragma once

#include "midi/Lyrics.h"
#include "scan/FilePattern.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace sdx::scan {

// Identity of a folder on disk, to notice a folder reached a second time.
struct FolderId
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// One folder's listing as the walk uses it: its subfolders and the names of its
// files matching the pattern, both sorted by name.
//
// Rules of the listing:
// - Names sort in byte order of their file-system names (as `LC_ALL=C ls`), the
//   same on every machine whatever the locale: "B" before "a", "Z" before "_".
// - Hidden entries, whose names start with ".", are not listed, neither files nor
//   folders (the desktop's own convention, and the original file lists left hidden
//   files out as well).
// - Symbolic links to folders are not subfolders: the walk never follows them, so a
//   link to a folder above cannot make it loop. A symbolic link to a plain file is a
//   file like any other (opening it reads the file it points to).
// - Only plain files count as files; devices, pipes and sockets are left out.
class FolderListing
{
public:
    struct Subfolder
    {
        QString path;
        FolderId id;
    };

    // Reads the folder. Throws AppError when it cannot be listed.
    static FolderListing read(const QString& folder, const FilePattern& pattern);
    // The identity of a folder (throws AppError).
    static FolderId idOf(const QString& folder);

    // "folder/" to put before a name; the root "/" already ends in the separator.
    static QString prefixOf(const QString& folder);

    const QString& folder() const { return m_folder; }
    const std::vector<Subfolder>& subfolders() const { return m_subfolders; }
    const QStringList& fileNames() const { return m_fileNames; }
    // The same files with the folder before each name.
    const QStringList& filePaths() const { return m_filePaths; }
    // The folder's lyrics text files (plain files, whatever the pattern), shared with
    // the analysis of its MIDI files.
    const std::shared_ptr<const midi::FolderLyricsFiles>& lyricsFiles() const { return m_lyricsFiles; }

private:
    QString m_folder;
    std::vector<Subfolder> m_subfolders;
    QStringList m_fileNames;
    QStringList m_filePaths;
    std::shared_ptr<const midi::FolderLyricsFiles> m_lyricsFiles;
};

} // namespace sdx::scan
