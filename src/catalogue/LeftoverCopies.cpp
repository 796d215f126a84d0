/*
 * Names temporary copies after the process that writes them and clears away those whose writer is
 * gone. The template puts this process's pid and start ticks behind the prefix; removal reads the
 * same form back from the folder's entries and asks OwnerProcess whether that process still runs.
 * The start ticks are there because a system gives pids out again, so the pid alone could point to
 * a stranger.
 */
#include "catalogue/LeftoverCopies.h"

#include "catalogue/OwnerProcess.h"
#include "platform/NativePath.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

namespace sdx::catalogue {
namespace {

constexpr char kPrefix[] = ".sdx-copy-";

QByteArray folderPrefix(const QString& folder)
{
    QByteArray name = platform::encodePath(folder);
    if (!name.endsWith('/'))
        name += '/';
    return name;
}

// The owner named by "<pid>-<start>-XXXXXX" behind the prefix; none for other names
// (copies of older versions carried no owner and are left alone).
std::optional<OwnerProcess> ownerOf(const QByteArray& rest)
{
    const QList<QByteArray> parts = rest.split('-');
    // A minus sign would split off a fourth, empty part, so negative numbers fail here already.
    if (parts.size() != 3 || parts[2].size() != 6)
        return std::nullopt;
    bool pidOk = false;
    bool startOk = false;
    OwnerProcess owner;
    owner.pid = parts[0].toLongLong(&pidOk);
    owner.startTicks = parts[1].toLongLong(&startOk);
    if (!pidOk || !startOk || owner.pid <= 0)
        return std::nullopt;
    return owner;
}

} // namespace

QByteArray temporaryCopyTemplate(const QString& folder)
{
    const OwnerProcess self = OwnerProcess::self();
    return folderPrefix(folder) + kPrefix + QByteArray::number(self.pid) + '-' + QByteArray::number(self.startTicks)
        + "-XXXXXX";
}

int removeLeftoverCopies(const QString& folder)
{
    const QByteArray base = folderPrefix(folder);
    DIR* dir = ::opendir(base.constData());
    if (!dir)
        return 0;
    // Collected first and unlinked after closedir, since removing entries while readdir walks the
    // folder leaves open which ones it still reports.
    std::vector<QByteArray> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(kPrefix))
            continue;
        const std::optional<OwnerProcess> owner = ownerOf(name.mid(static_cast<qsizetype>(std::strlen(kPrefix))));
        if (owner && !owner->stillRuns())
            stale.push_back(base + name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray& path : stale)
        removed += ::unlink(path.constData()) == 0;
    return removed;
}

} // namespace sdx::catalogue
