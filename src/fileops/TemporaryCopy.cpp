/*
 * Builds a copy of a file under a temporary name, compares it with the source byte by byte and
 * then lets a rename give it its final name. The constructor does all the copying and checking, so
 * an object that exists holds a finished copy, and one of the two place methods follows. Both end
 * in finishPlacing, which sets m_placed; until then the destructor deletes the file at m_path. The
 * helpers work on open descriptors and turn a failed system call into an exception through its
 * errno.
 */
#include "fileops/TemporaryCopy.h"

#include "catalogue/LeftoverCopies.h"
#include "fileops/FileSteps.h"
#include "fileops/FileSystemCalls.h"
#include "platform/ErrorNumbers.h"
#include "platform/NativePath.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sdx::fileops {
namespace {

constexpr size_t kChunk = 256 * 1024;

// Returns 0 for a non-empty buffer only at the end of the file, and may return fewer bytes than
// asked for. A read interrupted by a signal is repeated.
size_t readSome(int fd, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            throwErrno(errno);
    }
}

// Reads until the buffer is full or the file ends.
size_t readFull(int fd, char* buffer, size_t size)
{
    size_t total = 0;
    while (total < size) {
        const size_t got = readSome(fd, buffer + total, size - total);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// One write may take only part of the data, so pointer and remaining size move on by what was
// accepted until nothing is left.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        data += put;
        size -= static_cast<size_t>(put);
    }
}

void rewind(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        throwErrno(errno);
}

void copyContents(int from, int to)
{
    std::vector<char> buffer(kChunk);
    for (;;) {
        const size_t got = readSome(from, buffer.data(), buffer.size());
        if (got == 0)
            return;
        writeAll(to, buffer.data(), got);
    }
}

// Both files from their first byte: the same length and the same bytes.
bool sameContents(int first, int second)
{
    rewind(first);
    rewind(second);
    std::vector<char> a(kChunk);
    std::vector<char> b(kChunk);
    for (;;) {
        // Full reads keep both buffers at the same offset; with plain short reads the two counts
        // could differ although the files are equal.
        const size_t gotA = readFull(first, a.data(), a.size());
        const size_t gotB = readFull(second, b.data(), b.size());
        if (gotA != gotB || std::memcmp(a.data(), b.data(), gotA) != 0)
            return false;
        // A chunk that is not full means both files ended. 600 KiB ends in the third round with 88
        // KiB; exactly 512 KiB needs a third round that reads 0 bytes from each.
        if (gotA < a.size())
            return true;
    }
}

} // namespace

TemporaryCopy::TemporaryCopy(const QString& source, const QString& targetFolder)
{
    Descriptor in(::open(platform::encodePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throwErrno(errno);
    struct stat original
    {
    };
    // Asks the open descriptor rather than the path, so type, mode and dates belong to the very
    // file whose bytes are read.
    if (::fstat(in.get(), &original) != 0)
        throwErrno(errno);
    if (!S_ISREG(original.st_mode))
        throwErrno(EISDIR);

    // What killed copies left in this folder goes first: nothing else would ever
    // remove it, and no scan sees hidden files.
    catalogue::removeLeftoverCopies(targetFolder);
    QByteArray name = catalogue::temporaryCopyTemplate(targetFolder);
    // mkostemp writes the chosen name into the buffer of name, which is why m_path is taken from
    // it afterwards. It creates the file readable and writable by the owner alone until fchmod
    // below.
    Descriptor out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0)
        throwErrno(errno);
    m_path = platform::decodePath(name);
    passFileStep(FileStep::CopyBegun);
    try {
        copyContents(in.get(), out.get());
        // Best effort: FAT keeps neither the bits nor every date, and that is no
        // reason to refuse the copy.
        (void)::fchmod(out.get(), original.st_mode & 07777);
        // The dates are set after the last write, which would change them again, and before fsync,
        // so that they are flushed with the data.
        const struct timespec times[2] = { original.st_atim, original.st_mtim };
        (void)::futimens(out.get(), times);
        // Must come before the cache is dropped: pages not yet written to the device would stay
        // cached.
        if (::fsync(out.get()) != 0)
            throwErrno(errno);
        // Read the copy back from the device, not from what is still cached.
        (void)::posix_fadvise(out.get(), 0, 0, POSIX_FADV_DONTNEED);
        if (!sameContents(in.get(), out.get()))
            throw AppError(err::PathFileAccess, kCopyDiffersText);
        out.close();
        passFileStep(FileStep::CopyWritten);
    } catch (...) {
        ::unlink(name.constData());
        // The destructor does not run when a constructor throws, so the temporary file has to be
        // unlinked here.
        throw;
    }
}

TemporaryCopy::~TemporaryCopy()
{
    if (!m_placed && !m_path.isEmpty())
        ::unlink(platform::encodePath(m_path).constData());
}

void TemporaryCopy::placeReplacing(const QString& target)
{
    // When the rename fails m_placed stays false, and the destructor still removes the temporary
    // file.
    if (::rename(platform::encodePath(m_path).constData(), platform::encodePath(target).constData()) != 0)
        throwErrno(errno);
    finishPlacing(target);
}

void TemporaryCopy::placeWithoutReplacing(const QString& target)
{
    renameWithoutReplacing(m_path, target);
    finishPlacing(target);
}

void TemporaryCopy::finishPlacing(const QString& target)
{
    // Set before the steps that may throw: once the rename is done, the temporary name is no
    // longer this object's to delete.
    m_placed = true;
    syncFolder(folderOf(target));
    passFileStep(FileStep::CopyPlaced);
}

void renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = platform::encodePath(from);
    const QByteArray target = platform::encodePath(to);
    // Here the kernel checks for the target and renames in one step. An existing target gives
    // EEXIST, which is thrown below without trying the fallback.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    // Kept at once, because later calls may overwrite errno.
    const int failure = errno;
    if (failure != EINVAL && failure != ENOSYS && failure != EOPNOTSUPP)
        throwErrno(failure);
    if (entryExists(to))
        throwErrno(EEXIST);
    if (::rename(source.constData(), target.constData()) != 0)
        throwErrno(errno);
}

} // namespace sdx::fileops
