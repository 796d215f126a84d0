#pragma once

#include "catalogue/FieldType.h"

#include <QLocale>
#include <QVariant>

namespace sdx::records {

// Field values as the record page and the list view show them, in the user's regional
// format: numbers without group separators (they must fit the boxes' maximum lengths),
// a date with its time of day, a pure time (a play time) without a date, a date at
// midnight without a time. A null value shows as the empty text.
QString displayText(const QVariant& value, catalogue::FieldType type, const QLocale& locale = QLocale::system());

// Yes/No fields in the list view: "Yes" or "No" (empty for null).
QString yesNoText(const QVariant& value);

// The value typed into a text box for a field of the given type; an empty text gives
// null. Throws AppError 13 when the text is not a value of that type.
QVariant parseInput(const QString& text, catalogue::FieldType type, const QLocale& locale = QLocale::system());

} // namespace sdx::records
