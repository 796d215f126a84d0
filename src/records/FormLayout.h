#pragma once

#include <QList>
#include <QString>

namespace sdx::records {

// The inputs of the record page by form index.
enum class InputKind { TextBox, MultiLine, CheckBox, LookupList, Hidden };

struct FormInput
{
    int index = 0; // form index: object name suffix of the input
    QString field;
    QString caption; // label caption
    int labelIndex = 0; // index of its lblLabels element
    // 0: no limit. The width of a text field is its store width (catalogue/TextWidth.h):
    // characters, path bytes for LongName.
    int maxLength = 0;
    InputKind kind = InputKind::TextBox;
    bool readOnly = false; // a value taken from the file or its disk
};

// In control order: Title, Lyrics, Artist, Class, Style, the hidden Style and Class
// boxes, Comment, then the values taken from the file.
const QList<FormInput>& formInputs();

} // namespace sdx::records
