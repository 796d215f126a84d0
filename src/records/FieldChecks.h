#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace sdx::catalogue {
class Recordset;
}

namespace sdx::records {

// The groups of storage types the keystroke filter and the value check tell apart.
enum class TypeGroup { SmallWhole, Whole, Decimal, Date, Other };
TypeGroup typeGroupOf(int fieldType);

// Whether a typed character (its code) can belong to a value of the field's type.
bool keyAccepted(int fieldType, int keyAscii, const QLocale& locale);

// The key to let through: keyAscii itself, or 0 after a beep when it is refused.
int ifCheckKey(int fieldType, int ipKeyAscii, const QLocale& locale);
// The same by field name, the type read from the window's record set. A field the set
// does not know throws AppError.
int ifCheckKey(const catalogue::Recordset& recordset, const QString& spField, int ipKeyAscii, const QLocale& locale);

// The allowed values of a number type, bounds included, and the bounds as the user's
// number format writes them.
struct ValueRange
{
    long double lowest = 0;
    long double highest = 0;
    QString lowestText; // in the C locale's form: "-32768", "-3.402823E+38"
    QString highestText;
};
std::optional<ValueRange> rangeOf(int fieldType);
// A bound in the user's number format: the locale's decimal separator and minus sign.
QString boundText(const QString& cText, const QLocale& locale);

inline const QString kMsgInvalidDate = QStringLiteral("Geben Sie bitte ein gültiges Datum ein!");
inline const QString kMsgNotANumber = QStringLiteral("Geben Sie bitte eine Zahl ein!");

// The message for a value typed into a box of the field's type; empty when it is fine.
QString sfCheckFieldValue(int fieldType, const QString& spFieldValue, const QLocale& locale);
QString sfCheckFieldValue(
    const catalogue::Recordset& recordset, const QString& spField, const QString& spFieldValue, const QLocale& locale);

} // namespace sdx::records
