#include "fileops/FileTransfer.h"

#include "catalogue/Database.h"
#include "catalogue/LeftoverCopies.h"
#include "fileops/FileSystemCalls.h"
#include "fileops/TemporaryCopy.h"
#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sdx::fileops {
namespace {

bool renameAcrossFileSystemsRefused(const QString& source, const QString& target)
{
    try {
        renameWithoutReplacing(source, target);
        return false;
    } catch (const AppError& error) {
        if (error.number() != err::DifferentDrive)
            throw;
        return true;
    }
}

void moveAcrossFileSystems(const QString& source, const QString& target, const std::function<void()>& hook)
{
    // The file is read here (see copyFile); a rename on one file system opens nothing.
    catalogue::Database::refuseOpenCatalogueFile(source);
    TemporaryCopy copy(source, folderOf(target));
    copy.placeWithoutReplacing(target);
    try {
        if (hook)
            hook();
        removeFile(source);
    } catch (...) {
        // The original stays; so must nothing else.
        ::unlink(platform::encodePath(target).constData());
        throw;
    }
    try {
        syncFolder(folderOf(source));
    } catch (const AppError&) {
        // The file is complete at its new place; an old entry that reappears after a
        // crash is a second copy, not a loss.
    }
}

} // namespace

void copyFile(const QString& source, const QString& target)
{
    // Reading the catalogue would close a descriptor of it, replacing it would lose it.
    catalogue::Database::refuseOpenCatalogueFile(source);
    catalogue::Database::refuseOpenCatalogueFile(target);
    TemporaryCopy copy(source, folderOf(target));
    copy.placeReplacing(target);
}

void moveFile(const QString& source, const QString& target, const std::function<void()>& beforeOriginalRemoved)
{
    // Also a move that turns out to be a rename takes away what killed copies left in
    // the folder it goes to (a copy does so as it begins, see TemporaryCopy).
    catalogue::removeLeftoverCopies(folderOf(target));
    if (entryExists(target))
        throwErrno(EEXIST);
    if (renameAcrossFileSystemsRefused(source, target))
        moveAcrossFileSystems(source, target, beforeOriginalRemoved);
}

void renameFile(const QString& source, const QString& target)
{
    if (sameFile(source, target)) {
        if (::rename(platform::encodePath(source).constData(), platform::encodePath(target).constData()) != 0)
            throwErrno(errno);
        return;
    }
    if (target.isEmpty())
        throwErrno(ENOENT);
    catalogue::removeLeftoverCopies(folderOf(target));
    if (entryExists(target))
        throwErrno(EEXIST);
    renameWithoutReplacing(source, target);
}

} // namespace sdx::fileops
