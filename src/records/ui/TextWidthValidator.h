#pragma once

#include <QValidator>

class QLineEdit;

namespace sdx::records {

// Holds a text box to the width of its text field as the store counts it (characters,
// or path bytes for LongName): typing past it is refused and a pasted text is cut at a
// whole character, so the box never offers what the store would refuse. QLineEdit's own
// limit counts UTF-16 units and would cut 255 emoji at 127.
class TextWidthValidator : public QValidator
{
    Q_OBJECT
public:
    // field: a field of tabData; a field without a width accepts everything.
    TextWidthValidator(const QString& field, QObject* parent);

    State validate(QString& input, int& pos) const override;

private:
    QString m_field;
};

// Gives a text box of a tabData text field its width: the validator, and a UTF-16
// limit high enough for every text that fits. Other fields' boxes keep maxLength.
void applyFieldWidth(QLineEdit& box, const QString& field);

} // namespace sdx::records
