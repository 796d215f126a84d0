/*
 * Collects found paths, checking the capacity before each append so the list never exceeds it.
 */
#include "scan/FoundFiles.h"

namespace sdx::scan {

FoundListFull::FoundListFull()
    : AppError(7, QStringLiteral("Out of memory"))
{
}

void FoundFiles::add(const QString& path)
{
    if (size() >= m_capacity)
        throw FoundListFull();
    m_paths.append(path);
}

} // namespace sdx::scan
