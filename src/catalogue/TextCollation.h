#pragma once

#include <QSqlDatabase>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace sdx::catalogue {

// Name of the collation every sort of a text field uses (ORDER BY ... COLLATE): the
// Unicode root collation (CLDR, through ICU) at secondary strength, the equivalent
// of the original store's English general sort order. Accented letters sort beside
// their base letters ("Ärger" before "Zebra", after "Arger"), letter case is ignored
// ("Ärger" and "ärger" are equal), punctuation and digits come before letters. The
// order is the same on every machine whatever the user's locale. Only sorting uses
// it: equality, the unique index of LongName and DiskVolume and the stored schema
// stay byte for byte, so two files whose names differ in case are two records.
inline const QString kTextCollation = QStringLiteral("SDX_GENERAL");

// Registers kTextCollation on an open SQLite connection. Throws AppError on failure.
void registerTextCollation(const QSqlDatabase& connection);

// The comparison of kTextCollation on UTF-8 texts: < 0, 0 or > 0. As long as both
// texts are ASCII they are compared by a table taken from the collator (the common
// case, and several times faster); from the first other character on by the collator.
int compareCatalogueTexts(std::string_view a, std::string_view b);
// The same comparison always through the collator (for checking the table).
int compareCatalogueTextsByCollator(std::string_view a, std::string_view b);

// Sort keys of kTextCollation: byte strings that compare byte by byte (a shorter one
// before a longer one it begins) exactly as the collation compares their texts, equal
// for texts the collation holds equal. Computing a key once per text and comparing
// keys is much faster for sorting many texts than comparing the texts each time. A
// maker has a collator of its own: one maker per thread.
//
// For sets of ASCII texts alone appendAsciiSortKey is many times faster: its keys
// compare as compareCatalogueTexts compares ASCII texts, but they cannot be compared
// with the maker's keys.
class TextSortKeyMaker
{
public:
    TextSortKeyMaker(); // throws AppError when the collator cannot be opened
    ~TextSortKeyMaker();
    TextSortKeyMaker(const TextSortKeyMaker&) = delete;
    TextSortKeyMaker& operator=(const TextSortKeyMaker&) = delete;

    // Appends the key of a UTF-8 text to `out`. False (and `out` as it was) for a text
    // that is not well-formed UTF-8: the collation may order it differently.
    bool append(std::string_view utf8, std::string& out);

private:
    UCollator* m_collator = nullptr;
    std::vector<char16_t> m_utf16;
};

// Appends the ASCII sort key of a text to `out`; false (and `out` as it was) for a text
// that is not ASCII.
bool appendAsciiSortKey(std::string_view text, std::string& out);

} // namespace sdx::catalogue
