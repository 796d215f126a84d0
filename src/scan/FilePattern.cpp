/*
 * Splits a ';'-separated list into trimmed, case-folded globs once, then folds each file name the
 * same way and accepts it at the first glob that fits the whole name.
 */
#include "scan/FilePattern.h"

namespace sdx::scan {
namespace {

// '*' matches any run of characters, '?' one character; both strings case-folded.
bool globMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // After a mismatch the last '*' swallows one more character and the rest is tried
            // again: "*.mid" against "a.b.mid" fails at "b" with the star holding "a", then fits
            // once it holds "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QString& patterns)
{
    for (const QString& part : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_patterns << part.trimmed().toCaseFolded();
}

bool FilePattern::matches(const QString& fileName) const
{
    const QString folded = fileName.toCaseFolded();
    for (const QString& pattern : m_patterns) {
        if (globMatch(pattern, folded))
            return true;
    }
    return false;
}

} // namespace sdx::scan
