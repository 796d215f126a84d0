#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace sdx::records {

// Examples on what the music of a file holds (the stored music details), given in
// find mode and on the command line beside the record page's fields:
//   Instrument  a General MIDI program name matched from its beginning in any letter
//               case with find mode's wildcards * ? # [...] ("*Organ*", "church"), or a
//               program number 0 to 127 or a range of them, as `info --music` numbers
//               programs; it holds when the program sounds on any channel but 10
//   Drums       yes or no: a note on channel 10
//   Notes       a number, LOW..HIGH (either end may be left out), or < <= > >= a number
//   Channels    the channels that have a note, as Notes (0 to 16)
//   Karaoke     yes or no: lyric events in the file
//   Standard    GM, GS, XG or none: the standard the file declares
// yes/no also as true/false, 1/0 (and -1), in any letter case. Each of = and != ; a
// record without fresh details meets none of them, != included.
enum class MusicField { Instrument, Drums, Notes, Channels, Karaoke, Standard };

inline constexpr MusicField kMusicFields[] = { MusicField::Instrument, MusicField::Drums, MusicField::Notes,
    MusicField::Channels, MusicField::Karaoke, MusicField::Standard };

// The field a name stands for, in any letter case; none for every other name.
std::optional<MusicField> musicFieldNamed(const QString& name);
QString musicFieldName(MusicField field);

// Whether a command-line example (FIELD=EXAMPLE ...) is on a music field.
bool isMusicExample(const QString& argument);

// The programs whose General MIDI name the pattern matches from its beginning, with
// the wildcards of find mode, in any letter case; in program order.
QList<int> programsNamed(const QString& pattern);

// One example as a term of the store's filter syntax, on fields the condition
// compiler knows from here (every term is built through this, so that they are known
// before any condition holding one is compiled). op is = != < <= > or >=. Throws
// AppError 2 "ARGUMENT: FIELD takes ..., not "VALUE"" for an example the field cannot
// take (an instrument no program has, a number out of range, a word that is no yes or
// no, a comparison the field cannot make), so that a wrong example never selects
// every record.
QString musicTerm(
    MusicField field, const QString& op, const QString& value, const QString& argument, const QLocale& locale);

} // namespace sdx::records
