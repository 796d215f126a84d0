/*
 * Reads one directory into its subfolders and the files that fit the pattern. Entries are
 * classified first, with stat calls only where the directory entry doesn't tell enough; their raw
 * byte names are collected, sorted and only then decoded, so decoding has no say in the order.
 * Failing to open or read the directory throws, while a single entry that can't be examined is
 * dropped.
 */
#include "scan/FolderListing.h"

#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace sdx::scan {
namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

enum class Kind { Folder, File, Other };

// What an entry is, without following a link for folders; a link counts as a file
// when it leads to a plain file.
Kind kindOf(int dirFd, const dirent* entry, struct stat* folderStat)
{
    // A plain file with a known type costs no stat call. Folders are always examined, because the
    // caller needs their device and inode, and so are entries whose file system reports no type.
    unsigned char type = entry->d_type;
    if (type == DT_DIR || type == DT_UNKNOWN) {
        if (::fstatat(dirFd, entry->d_name, folderStat, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Other;
        if (S_ISDIR(folderStat->st_mode))
            return Kind::Folder;
        if (S_ISREG(folderStat->st_mode))
            return Kind::File;
        if (!S_ISLNK(folderStat->st_mode))
            return Kind::Other;
        // A link behind an untyped entry joins the typed links below, where its target decides.
        type = DT_LNK;
    }
    if (type == DT_REG)
        return Kind::File;
    if (type == DT_LNK) {
        struct stat target
        {
        };
        // Flags of 0 follow the link; a dangling one fails here and ends as Other.
        if (::fstatat(dirFd, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode))
            return Kind::File;
    }
    return Kind::Other;
}

} // namespace

QString FolderListing::prefixOf(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

FolderId FolderListing::idOf(const QString& folder)
{
    struct stat st
    {
    };
    if (::stat(platform::encodePath(folder).constData(), &st) != 0)
        throw appErrorFromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        throw appErrorFromErrno(ENOTDIR);
    return { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) };
}

FolderListing FolderListing::read(const QString& folder, const FilePattern& pattern)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(platform::encodePath(folder).constData()));
    if (!dir)
        throw appErrorFromErrno(errno);
    // The descriptor belongs to the open directory stream and must not be closed on its own.
    const int dirFd = ::dirfd(dir.get());

    struct Named
    {
        std::string name;
        FolderId id;
    };
    std::vector<Named> folders;
    std::vector<std::string> files;
    auto lyricsFiles = std::make_shared<midi::FolderLyricsFiles>();
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw appErrorFromErrno(errno);
            break;
        }
        if (entry->d_name[0] == '.') // hidden, and "." and ".."
            continue;
        struct stat st
        {
        };
        switch (kindOf(dirFd, entry, &st)) {
        case Kind::Folder:
            // st is filled whenever kindOf answers Folder, since that answer comes only from a
            // successful fstatat.
            folders.push_back(
                { entry->d_name, { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino) } });
            break;
        case Kind::File:
            // Done before the pattern test, so that files the pattern rejects are offered too.
            lyricsFiles->addFileName(entry->d_name);
            if (pattern.matches(platform::decodePath(entry->d_name)))
                files.emplace_back(entry->d_name);
            break;
        case Kind::Other:
            break;
        }
    }

    // std::string compares like memcmp: byte order.
    std::sort(folders.begin(), folders.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
    std::sort(files.begin(), files.end());

    FolderListing listing;
    listing.m_folder = folder;
    listing.m_lyricsFiles = std::move(lyricsFiles);
    const QString prefix = prefixOf(folder);
    listing.m_subfolders.reserve(folders.size());
    for (const Named& named : folders)
        listing.m_subfolders.push_back({ prefix + platform::decodePath(named.name.c_str()), named.id });
    listing.m_fileNames.reserve(static_cast<qsizetype>(files.size()));
    listing.m_filePaths.reserve(static_cast<qsizetype>(files.size()));
    // Names and paths are filled in step: the same index means the same file in both lists.
    for (const std::string& name : files) {
        listing.m_fileNames << platform::decodePath(name.c_str());
        listing.m_filePaths << prefix + listing.m_fileNames.back();
    }
    return listing;
}

} // namespace sdx::scan
