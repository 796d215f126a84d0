#include "platform/FileDialogFilter.h"

#include "platform/DialogPath.h"
#include "platform/NativePath.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace sdx {
namespace {

// Looked up by the name's own bytes: a chosen name may hold bytes that are not UTF-8.
bool isFile(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(platform::encodePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString qtPatternList(const QString& patterns)
{
    QStringList out;
    for (const QString& raw : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = raw.trimmed();
        if (pattern.isEmpty())
            continue;
        out << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out.join(QLatin1Char(' '));
}

// The folder is in the text form already; the file name may be as the dialog decoded
// the typed bare name.
QString withLookedUpName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    const std::optional<QString> found = platform::fromDialogName(folder, name);
    return found ? path.left(slash + 1) + *found : path;
}

} // namespace

QStringList qtNameFilters(const QString& programFilter)
{
    QStringList filters;
    const QStringList parts = programFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const QString patterns = parts.at(i + 1).trimmed();
        const QString qtPatterns = qtPatternList(patterns);
        // A description that already names its patterns, "Desc (*.mdb)", keeps its
        // wording; only the group is written the way Qt reads it.
        const QString ownGroup = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.endsWith(ownGroup))
            description.chop(ownGroup.size());
        else if (description.endsWith(QLatin1Char('(') + qtPatterns + QLatin1Char(')')))
            description.chop(qtPatterns.size() + 2);
        description = description.trimmed();
        filters << (description.isEmpty() ? QString() : description + QLatin1Char(' ')) + QLatin1Char('(') + qtPatterns
                + QLatin1Char(')');
    }
    if (filters.isEmpty())
        filters << QStringLiteral("(*)");
    return filters;
}

QString withDefaultExtension(const QString& path, const QString& defaultExt)
{
    QString ext = defaultExt.trimmed();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (ext.isEmpty() || path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (info.fileName().contains(QLatin1Char('.')) || isFile(path))
        return path;
    // Extensions match case-insensitively: take an existing file in either spelling,
    // and write new names in lower case.
    const QString asGiven = withLookedUpName(path + QLatin1Char('.') + ext);
    if (isFile(asGiven))
        return asGiven;
    return withLookedUpName(path + QLatin1Char('.') + ext.toLower());
}

} // namespace sdx
