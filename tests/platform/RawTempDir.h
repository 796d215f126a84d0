#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <ftw.h>
#include <stdio.h>

namespace sdx::test {

// A temporary folder that may hold names that are not UTF-8. Qt's own removal skips
// such names (it cannot decode them) and would leave the folder behind, so the tree
// is removed by its bytes.
class RawTempDir
{
public:
    RawTempDir() { m_dir.setAutoRemove(false); }
    ~RawTempDir()
    {
        if (m_dir.isValid())
            ::nftw(
                path().constData(),
                [](const char* entry, const struct stat*, int, struct FTW*) { return ::remove(entry); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    RawTempDir(const RawTempDir&) = delete;
    RawTempDir& operator=(const RawTempDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The folder's own name is plain ASCII.
    QByteArray path() const { return m_dir.path().toUtf8(); }

private:
    QTemporaryDir m_dir;
};

} // namespace sdx::test
