#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <string_view>

// How sonduvex-cli writes file names, so that every one of them names its file again:
//   - text lines: the name's own bytes, with the characters that would break a line
//     apart escaped as C and GNU `ls --quoting-style=escape` write them: \\ for a
//     backslash, \n, \r, \t, and \ooo (three octal digits) for the other control
//     bytes and DEL; a byte that is no UTF-8 stays as it is;
//   - with -0 (--null): each line ends with a NUL byte instead of a line end and
//     names are written as they are (as `find -print0` does for `xargs -0`);
//   - CSV and the record line: the name's own bytes;
//   - JSON: UTF-8, every byte that is no UTF-8 as the lone surrogate U+DC00 + byte,
//     written as the escape \udcXX (Python's os.fsdecode, "surrogateescape").
namespace sdx::cli {

// Takes -0 and --null out of the arguments (before "--"); whether one was given.
bool takeNullOption(QStringList& args);

// A name as a text line shows it.
QByteArray escapedName(const QString& name);

// The lines of a command's data on standard output.
class LineOutput
{
public:
    explicit LineOutput(bool nul, std::FILE* out = stdout)
        : m_nul(nul)
        , m_out(out)
    {
    }
    bool nul() const { return m_nul; }
    // A name inside a line: as it is with -0, escaped otherwise.
    QByteArray name(const QString& text) const;
    // Writes the line and its end (a line end, or NUL with -0) and flushes, so that a
    // script reading along sees it at once.
    void write(const QByteArray& line) const;

private:
    bool m_nul;
    std::FILE* m_out;
};

// A JSON string of a text as the store holds it (UTF-8); a name's stand-ins for bytes
// that are no UTF-8 become \udcXX escapes.
void appendJsonString(std::string& out, std::string_view utf8);
QByteArray jsonString(const QString& text);

// A name's own bytes from its UTF-8 form in the store.
void appendNameBytes(std::string& out, std::string_view utf8);

} // namespace sdx::cli
