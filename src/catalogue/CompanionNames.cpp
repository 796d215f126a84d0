/*
 * Derives the temporary and backup names by editing the catalogue path as text; the disk is
 * consulted only through realpath, which first swaps a link for its target.
 */
#include "catalogue/CompanionNames.h"

#include "platform/NativePath.h"

#include <climits>
#include <cstdlib>

namespace sdx::catalogue {
namespace {

QString withExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype nameStart = slash + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name falls before nameStart: /a.b/music has nameStart 5 and dot 2, so the
    // extension is appended.
    const bool hasExtension = dot > nameStart;
    if (!hasExtension)
        return path + QLatin1Char('.') + extension;
    const QString own = path.mid(dot + 1);
    if (own.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0
        || own.compare(QLatin1String("BAK"), Qt::CaseInsensitive) == 0)
        return path + QLatin1Char('.') + extension;
    return path.left(dot + 1) + extension;
}

} // namespace

CompanionNames companionNames(const QString& cataloguePath)
{
    return { cataloguePath, withExtension(cataloguePath, QStringLiteral("NEW")),
        withExtension(cataloguePath, QStringLiteral("BAK")) };
}

CompanionNames companionNamesOfFile(const QString& cataloguePath)
{
    char resolved[PATH_MAX];
    // When realpath fails, as for a missing file, the content of resolved is undefined, so the
    // given path is used.
    if (cataloguePath.isEmpty() || !::realpath(platform::encodePath(cataloguePath).constData(), resolved))
        return companionNames(cataloguePath);
    return companionNames(platform::decodePath(resolved));
}

} // namespace sdx::catalogue
