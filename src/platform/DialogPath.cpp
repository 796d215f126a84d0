#include "platform/DialogPath.h"

#include "platform/NativePath.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>

#include <memory>
#include <optional>

namespace sdx::platform {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// Whether the toolkit's decoding may have changed the name: only such names differ
// from their bytes' program text form.
bool mayBeLossy(const QString& component)
{
    for (const QChar ch : component) {
        const char16_t unit = ch.unicode();
        if (unit == kReplacementCharacter || (unit >= kFirstByteCharacter && unit <= kLastByteCharacter))
            return true;
    }
    return false;
}

// The one entry of the folder that the toolkit shows as `shown`; nothing when the
// folder cannot be read or when no entry or several entries read so.
std::optional<QByteArray> entryShownAs(const QString& folder, const QString& shown)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encodePath(folder).constData()), ::closedir);
    if (!dir)
        return std::nullopt;
    std::optional<QByteArray> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) != shown)
            continue;
        if (found)
            return std::nullopt; // two names read alike: neither is known to be the one
        found = name;
    }
    return found;
}

} // namespace

std::optional<QString> fromDialogName(const QString& folder, const QString& name)
{
    if (!mayBeLossy(name))
        return name;
    const std::optional<QByteArray> entry = entryShownAs(folder.isEmpty() ? QStringLiteral(".") : folder, name);
    if (!entry)
        return std::nullopt;
    return decodePath(*entry);
}

QString fromDialogPath(const QString& dialogPath)
{
    const QStringList components = dialogPath.split(QLatin1Char('/'));
    QString resolved;
    for (qsizetype i = 0; i < components.size(); ++i) {
        // The folder read so far; "/" for the first name of an absolute path.
        const QString folder = i == 1 && resolved.isEmpty() ? QStringLiteral("/") : resolved;
        const std::optional<QString> name = fromDialogName(folder, components.at(i));
        if (i > 0)
            resolved += QLatin1Char('/');
        if (!name) {
            // Nothing below an unknown name can be found either.
            resolved += components.sliced(i).join(QLatin1Char('/'));
            break;
        }
        resolved += *name;
    }
    return resolved;
}

} // namespace sdx::platform
