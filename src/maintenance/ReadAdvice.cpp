/*
 * Gives the kernel a read-ahead hint through a short-lived descriptor; as it is a mere hint,
 * failures pass silently.
 */
#include "maintenance/ReadAdvice.h"

#include "catalogue/Database.h"
#include "platform/NativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sdx::maintenance {

void adviseReadSoon(const QString& path)
{
    if (catalogue::Database::isOpenCatalogueFile(path))
        return;
    const int fd = ::open(platform::encodePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    // Length 0 means up to the end of the file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
}

} // namespace sdx::maintenance
