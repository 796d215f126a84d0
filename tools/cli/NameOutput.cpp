#include "NameOutput.h"

#include "Usage.h"

#include "platform/NativePath.h"

namespace sdx::cli {
namespace {

// The UTF-8 form of a stand-in character U+F780..U+F7FF: EF 9E 80 .. EF 9F BF; the
// byte it stands for, or -1 when the three bytes at `at` are none.
int standInByte(std::string_view utf8, std::size_t at)
{
    if (at + 2 >= utf8.size())
        return -1;
    const auto b0 = static_cast<unsigned char>(utf8[at]);
    const auto b1 = static_cast<unsigned char>(utf8[at + 1]);
    const auto b2 = static_cast<unsigned char>(utf8[at + 2]);
    if (b0 != 0xEF || (b1 != 0x9E && b1 != 0x9F) || (b2 & 0xC0) != 0x80)
        return -1;
    // Two bits of the second byte and six of the third make up the value: EF 9F A9 gives 3 << 6 |
    // 0x29 = 0xE9.
    return ((b1 & 0x03) << 6) | (b2 & 0x3F);
}

void appendHex4(std::string& out, unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

} // namespace

bool takeNullOption(QStringList& args)
{
    bool nul = false;
    // Removing an argument moves the next one to index i, so i goes up only when nothing was
    // removed.
    for (qsizetype i = 0; i < args.size() && args[i] != kEndOfOptions;) {
        if (args[i] == QLatin1String("-0") || args[i] == QLatin1String("--null")) {
            args.removeAt(i);
            nul = true;
        } else {
            ++i;
        }
    }
    return nul;
}

QByteArray escapedName(const QString& name)
{
    const QByteArray bytes = platform::encodePath(name);
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // The octal form has a fixed three digits, so a digit that follows in the name cannot be
        // read as part of it: 0x1B becomes \033, DEL \177.
        if (b < 0x20 || b == 0x7F) {
            out += '\\';
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray LineOutput::name(const QString& text) const
{
    return m_nul ? platform::encodePath(text) : escapedName(text);
}

void LineOutput::write(const QByteArray& line) const
{
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
    std::fputc(m_nul ? '\0' : '\n', m_out);
    std::fflush(m_out);
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // Runs of plain characters in one go; only quotes, backslashes, control characters
    // and the stand-ins are escaped.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        const int standIn = b == 0xEF ? standInByte(text, i) : -1;
        if (c != '"' && c != '\\' && b >= 0x20 && standIn < 0)
            continue;
        // Copies the run waiting since plain and starts the next one behind the escaped character.
        // In a"b the quote copies the a; the b follows after the loop.
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        if (standIn >= 0) {
            appendHex4(out, 0xDC00u + static_cast<unsigned>(standIn));
            plain = i + 3;
            i += 2;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            appendHex4(out, b);
        }
    }
    out.append(text.substr(plain));
    out += '"';
}

QByteArray jsonString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    appendJsonString(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

void appendNameBytes(std::string& out, std::string_view utf8)
{
    std::size_t plain = 0;
    for (std::size_t i = utf8.find('\xEF'); i != std::string_view::npos; i = utf8.find('\xEF', i + 1)) {
        const int byte = standInByte(utf8, i);
        // Ordinary characters can begin with EF too; they stay in the run and are copied with it.
        if (byte < 0)
            continue;
        out.append(utf8.substr(plain, i - plain));
        out += static_cast<char>(byte);
        plain = i + 3;
        i += 2;
    }
    out.append(utf8.substr(plain));
}

} // namespace sdx::cli
