#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace sdx::records {

// One input of the record page as find mode reads it when the find runs.
struct FindExample
{
    enum Kind { TextBox, LookupList, CheckBox };
    struct LookupRow
    {
        QString name; // STYLE or CLASS
        qint64 id = 0;
    };

    Kind kind = TextBox;
    QString field; // the field name from the input's tag
    int type = 10; // the store's type code of the field (text boxes)
    QString text; // as typed (text box, lookup list)
    Qt::CheckState check = Qt::PartiallyChecked; // check box; partly checked = no condition
    QList<LookupRow> lookupRows; // rows of the list's source, in their order

    static FindExample textBox(const QString& field, int type, const QString& text)
    {
        return { TextBox, field, type, text, Qt::PartiallyChecked, {} };
    }
    static FindExample lookupList(const QString& field, const QString& text, const QList<LookupRow>& rows)
    {
        return { LookupList, field, 10, text, Qt::PartiallyChecked, rows };
    }
    static FindExample checkBox(const QString& field, Qt::CheckState state)
    {
        return { CheckBox, field, 1, {}, state, {} };
    }
};

// The find condition in the store's filter syntax, one term per example that sets a
// condition, joined by " And ", with one blank left at the end:
//   [Title] like 'lo*' And [Tempo] = 120 And [Lyrics]=-1
// Numbers are written with a full stop whatever the locale; the locale decides which
// texts are valid dates and which decimal separator a typed number may use.
// Throws AppError 6 when a number typed is too large for the store.
QString buildFindCondition(const QList<FindExample>& examples, const QLocale& locale);

// The number a text begins with, as the filter syntax writes it ("120abc" -> "120",
// "abc" -> "0", " -1.5e2x" -> "-150"). Blanks inside the digits are passed over.
QString leadingNumberText(const QString& text, const QLocale& locale);

// A number as the filter syntax writes it: full stop, no group separators, whole
// numbers without a fraction.
QString filterNumber(double value);

} // namespace sdx::records
