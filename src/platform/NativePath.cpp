/*
 * Converts paths between file system bytes and QString without losing names that are not valid
 * UTF-8. decodePath asks sequenceAt for the sequence at each position and stores a byte that
 * starts none as a reserved character. encodePath turns such a character back into its byte and
 * writes the others through appendUtf8. Both directions must agree on the base and the reserved
 * range, or names would no longer match their files.
 */
#include "platform/NativePath.h"

#include <sys/stat.h>

namespace sdx::platform {
namespace {

constexpr char32_t kByteCharacterBase = 0xF700;

bool isReserved(char32_t c)
{
    return c >= kFirstByteCharacter && c <= kLastByteCharacter;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 sequence at data[i], with its length; 0 as the
// length when the bytes there are not one (strict: no overlong forms, no surrogates,
// nothing above U+10FFFF).
int sequenceAt(const unsigned char* data, qsizetype size, qsizetype i, char32_t* codePoint)
{
    const unsigned char lead = data[i];
    int length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end on a cut-off sequence.
    if (size - i < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(data[i + k]))
            return 0;
        // Each continuation byte adds six bits: C3 A4 starts with 3 and gives 3 * 64 + 0x24 =
        // 0xE4.
        c = (c << 6) | (data[i + k] & 0x3F);
    }
    // E0 80 80 gives 0, below 0x800, and is refused as overlong; ED A0 80 gives the surrogate
    // 0xD800.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *codePoint = c;
    return length;
}

// Does not check its argument: the caller must keep out surrogates and values above U+10FFFF.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(static_cast<char>(c));
    } else if (c < 0x800) {
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(static_cast<char>(0xE0 | (c >> 12)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (c >> 18)));
        out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Windows-1252 for 0x80..0x9F; the five bytes the code page leaves undefined show as
// the replacement character.
constexpr char16_t kWindows1252High[32] = { 0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178 };

} // namespace

QByteArray encodePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path[i].unicode();
        if (unit < 0x80) {
            out.append(static_cast<char>(unit));
        } else if (isReserved(unit)) {
            // Must come before the general case, which would write the character as three UTF-8
            // bytes instead of the one it stands for.
            out.append(static_cast<char>(unit - kByteCharacterBase));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, 0xFFFD); // a lone surrogate has no UTF-8 form
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString decodePath(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t c = 0;
        const int length = sequenceAt(data, size, i, &c);
        // A genuine U+F7E4, bytes EF 9F A4, is refused although valid, since encodePath would turn
        // it into the single byte E4. Only EF is taken here; 9F and A4 start no sequence and
        // follow as reserved characters of their own.
        if (length == 0 || isReserved(c)) {
            out.append(QChar(static_cast<char16_t>(kByteCharacterBase + data[i])));
            ++i;
            continue;
        }
        if (c < 0x10000) {
            out.append(QChar(static_cast<char16_t>(c)));
        } else {
            // Code points from U+10000 up need two UTF-16 units, which encodePath joins again.
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        }
        i += length;
    }
    return out;
}

bool isFolder(const QString& path)
{
    struct stat st
    {
    };
    // Also false when the path does not exist or cannot be examined.
    return ::stat(encodePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString readablePath(const QString& path)
{
    QString out = path;
    for (QChar& ch : out) {
        const char16_t unit = ch.unicode();
        if (!isReserved(unit))
            continue;
        const auto byte = static_cast<unsigned char>(unit - kByteCharacterBase);
        // Reserved characters give bytes from 0x80 up, so the table index stays within 0 to 31.
        // From 0xA0 on, Windows-1252 and Unicode share the same numbers: 0xE4 is U+00E4.
        ch = QChar(byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t { byte });
    }
    return out;
}

} // namespace sdx::platform
