/*
 * Holds the fixed table that describes the inputs of the record page; it is built on the first
 * call of formInputs and then shared by const reference.
 */
#include "records/FormLayout.h"

namespace sdx::records {

const QList<FormInput>& formInputs()
{
    using K = InputKind;
    // An index is unique only within its kind: Title and StyleID both have 0, Lyrics and ClassID
    // both have 1. The label index need not match the place in the list either: ClassID comes
    // fourth with label 4, StyleID fifth with label 3. Look an entry up by its field, not by its
    // position. A length limit must leave room for the text displayText produces: the 19 of
    // LastDate fits "31.12.1999 23:59:59", ten characters, a blank and eight more.
    static const QList<FormInput> inputs = {
        { 0, QStringLiteral("Title"), QStringLiteral("Title:"), 0, 255, K::TextBox, false },
        { 1, QStringLiteral("Lyrics"), QStringLiteral("Lyrics:"), 1, 0, K::CheckBox, false },
        { 2, QStringLiteral("Author"), QStringLiteral("Artist:"), 2, 255, K::TextBox, false },
        { 1, QStringLiteral("ClassID"), QStringLiteral("Class:"), 4, 0, K::LookupList, false },
        { 0, QStringLiteral("StyleID"), QStringLiteral("Style:"), 3, 0, K::LookupList, false },
        { 5, QStringLiteral("Style"), QStringLiteral("Style:"), 5, 255, K::Hidden, false },
        { 6, QStringLiteral("Class"), QStringLiteral("Class:"), 6, 255, K::Hidden, false },
        { 7, QStringLiteral("Comments"), QStringLiteral("Comment:"), 7, 0, K::MultiLine, false },
        { 8, QStringLiteral("LongName"), QStringLiteral("LongName:"), 8, 4096, K::TextBox, true },
        { 9, QStringLiteral("FileSize"), QStringLiteral("File Size:"), 9, 11, K::TextBox, true },
        { 10, QStringLiteral("LastDate"), QStringLiteral("Date:"), 10, 19, K::TextBox, true },
        { 11, QStringLiteral("Tempo"), QStringLiteral("Tempo:"), 11, 6, K::TextBox, true },
        { 12, QStringLiteral("Length"), QStringLiteral("Ppqn:"), 12, 11, K::TextBox, true },
        { 13, QStringLiteral("NumberOfTracks"), QStringLiteral("Tracks:"), 13, 6, K::TextBox, true },
        { 14, QStringLiteral("MidiFormat"), QStringLiteral("Format:"), 14, 6, K::TextBox, true },
        { 15, QStringLiteral("KeySign"), QStringLiteral("Key Sign:"), 15, 255, K::TextBox, true },
        { 16, QStringLiteral("TimeSign"), QStringLiteral("Time Sign:"), 16, 255, K::TextBox, true },
        { 17, QStringLiteral("LengthTime"), QStringLiteral("Time:"), 17, 19, K::TextBox, true },
        { 18, QStringLiteral("CopyrightNotice"), QStringLiteral("CopyrightNotice:"), 18, 255, K::TextBox, true },
        { 19, QStringLiteral("DiskVolume"), QStringLiteral("Disk-Volume:"), 19, 255, K::TextBox, true },
    };
    return inputs;
}

} // namespace sdx::records
