/*
 * Reads mountinfo text into entries and finds the one a path lies on. parseMountInfo splits lines
 * and fields first and only then unescapes each field, so an escaped blank cannot break a field in
 * two. findMount relies on the entries keeping the order of the text.
 */
#include "platform/MountPoint.h"

#include "platform/NativePath.h"

namespace sdx {

QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash without three octal digits after it is copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char d : digits)
                octal = octal && d >= '0' && d <= '7';
            if (octal) {
                // For "\040" the digits give 32, a blank; the skip of 3 plus the loop's own step
                // passes all four characters.
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Decoded as a whole, so UTF-8 sequences made of several bytes stay together.
    return platform::decodePath(out);
}

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    // Fields: id parent major:minor root mount-point options [optional...] - type source super-options
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        // Six fields, 0 to 5, come before the optional ones, so the separator is at index 6 or
        // later, and type and source must follow it. The empty piece after the last line break is
        // dropped here too.
        if (fields.size() < 6 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        MountEntry entry;
        entry.major = numbers[0].toUInt(&majorOk);
        entry.minor = numbers[1].toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        entry.root = unescapeMountField(fields[3]);
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.fsType = unescapeMountField(fields[dash + 1]);
        entry.source = unescapeMountField(fields[dash + 2]);
        if (!entry.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        mounts.append(entry);
    }
    return mounts;
}

namespace {

bool holds(const QString& mountPoint, const QString& path)
{
    // The root needs its own case: in "/home" the character after "/" is "h", which the test below
    // would refuse.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    if (!path.startsWith(mountPoint))
        return false;
    // "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
    return path.size() == mountPoint.size() || path[mountPoint.size()] == QLatin1Char('/');
}

} // namespace

std::optional<MountEntry> findMount(const QList<MountEntry>& mounts, const QString& canonicalPath)
{
    std::optional<MountEntry> best;
    for (const MountEntry& entry : mounts) {
        if (!holds(entry.mountPoint, canonicalPath))
            continue;
        // Two holders of equal length are the same mount point, so >= lets the later entry replace
        // the earlier.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = entry;
    }
    return best;
}

} // namespace sdx
