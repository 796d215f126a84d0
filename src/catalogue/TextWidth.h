#pragma once

#include "catalogue/FieldType.h"

#include <QString>

namespace sdx::catalogue {

// The platform's path limit (PATH_MAX): the width of LongName, which holds a full path.
// On the original platform a path fitted in 255 characters; here paths reach 4,096
// bytes, so LongName is counted in the bytes the file system knows the path by. The
// other text fields keep their widths, counted in characters.
inline constexpr int kPathLimitBytes = 4096;

// How much of a text field's width a text takes, in the field's unit.
qsizetype widthTaken(const FieldDef& field, const QString& text);
// True when the text fits the field (always for fields without a width).
bool fitsWidth(const FieldDef& field, const QString& text);
// The longest start of the text that fits the field, never splitting a character.
QString cutToWidth(const FieldDef& field, const QString& text);
// The most UTF-16 units a text that fits can have (a limit for an input box that
// counts units): twice the characters, or one per path byte.
int utf16Bound(const FieldDef& field);

} // namespace sdx::catalogue
