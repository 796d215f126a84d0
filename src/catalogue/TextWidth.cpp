#include "catalogue/TextWidth.h"

#include "platform/NativePath.h"

namespace sdx::catalogue {
namespace {

qsizetype codePoints(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

bool hasWidth(const FieldDef& field)
{
    return field.type == dbText && field.size > 0;
}

} // namespace

qsizetype widthTaken(const FieldDef& field, const QString& text)
{
    if (field.unit == WidthUnit::PathBytes)
        return platform::encodePath(text).size();
    return codePoints(text);
}

bool fitsWidth(const FieldDef& field, const QString& text)
{
    return !hasWidth(field) || widthTaken(field, text) <= field.size;
}

QString cutToWidth(const FieldDef& field, const QString& text)
{
    if (fitsWidth(field, text))
        return text;
    // Character by character: a path's bytes per character depend on the character.
    QString cut;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString next = cut + text.mid(i, length);
        if (!fitsWidth(field, next))
            break;
        cut = next;
        i += length;
    }
    return cut;
}

int utf16Bound(const FieldDef& field)
{
    if (!hasWidth(field))
        return 0;
    // A path byte is at most one UTF-16 unit (four-byte characters take two units).
    return field.unit == WidthUnit::PathBytes ? field.size : 2 * field.size;
}

} // namespace sdx::catalogue
