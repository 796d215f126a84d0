#pragma once

#include <QString>
#include <QStringList>

namespace sdx::scan {

// The file pattern of the walk. "*.mid;*.rmi" is the scan's own; any list of
// ';'-separated patterns with '*' and '?' works. Letter case is ignored, as the
// program always treated ".MID" and ".mid" alike.
class FilePattern
{
public:
    explicit FilePattern(const QString& patterns);

    bool matches(const QString& fileName) const;

private:
    QStringList m_patterns; // case-folded
};

} // namespace sdx::scan
