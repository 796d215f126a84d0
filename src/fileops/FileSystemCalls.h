#pragma once

#include <QByteArray>
#include <QString>

namespace sdx::fileops {

// Thin wrappers over the system calls the file commands need. Paths are the
// program's texts and reach the kernel through platform::encodePath; a failing call
// throws AppError with the number and the system's own description of its errno.

[[noreturn]] void throwErrno(int errnoValue);

// A file descriptor, closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports a failing close (a write the kernel could not finish).
    void close();

private:
    int m_fd;
};

// The folder part of a path ("/a/b/c.mid" -> "/a/b", "/c.mid" -> "/").
QString folderOf(const QString& path);
// The name part of a path ("/a/b/c.mid" -> "c.mid").
QString fileNameOf(const QString& path);

// True when both paths exist and lead to the same file (the same device and inode),
// e.g. through a linked folder, a hard link or another letter case on FAT.
bool sameFile(const QString& first, const QString& second);
// True when something of that name exists (a dangling link counts).
bool entryExists(const QString& path);

// Writes the folder's entries to the device, so that a rename or a new file in it
// survives a power loss or an unplugged disk.
void syncFolder(const QString& folder);

// unlink(2); throws AppError.
void removeFile(const QString& path);

} // namespace sdx::fileops
