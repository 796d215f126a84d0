#pragma once

#include "platform/AppError.h"

#include <QString>
#include <QStringList>

namespace sdx::scan {

// Thrown by FoundFiles::add when the list is full: error 7, "Out of memory".
class FoundListFull : public AppError
{
public:
    FoundListFull();
};

// lstFoundFiles: the full path of every file the walk found, in walk order. Nothing
// reads it back; it is bounded so that a runaway walk ends with "Listfield full"
// instead of eating memory. The capacity is one million paths (some 150 MB at worst),
// far above any MIDI collection, so in practice the walk never stops here.
class FoundFiles
{
public:
    static constexpr int kCapacity = 1'000'000;

    explicit FoundFiles(int capacity = kCapacity)
        : m_capacity(capacity)
    {
    }

    // Throws FoundListFull when the list already holds its capacity.
    void add(const QString& path);
    void clear() { m_paths.clear(); }

    int size() const { return static_cast<int>(m_paths.size()); }
    int capacity() const { return m_capacity; }
    const QStringList& paths() const { return m_paths; }

private:
    int m_capacity;
    QStringList m_paths;
};

} // namespace sdx::scan
