#pragma once

#include "records/ConditionBuilder.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace sdx::catalogue {
class Database;
}

namespace sdx::records {

// Find examples given as "FIELD=EXAMPLE" (command line), read as find mode reads the
// record page's input for that field, so that wildcards, numbers and dates mean
// exactly what they mean there:
//   - FIELD is the field of one of the record page's inputs (Title, Lyrics, Author,
//     StyleID, ClassID, Comments, LongName, FileSize, LastDate, Tempo, Length,
//     NumberOfTracks, MidiFormat, KeySign, TimeSign, LengthTime, CopyrightNotice,
//     DiskVolume), in any letter case; "Style" and "Class" name the two lists;
//   - StyleID/ClassID take a name as picked from the list (its rows are read from
//     the catalogue); Lyrics takes yes or no (also true/false, -1/0, 1);
//   - the same field given twice: the last one counts, as one input holds one example.
// Throws AppError (number 2) with a message naming the argument when it has no "=",
// names no such field or gives Lyrics something else.
QList<FindExample> examplesFromArguments(
    const QStringList& arguments, const std::shared_ptr<catalogue::Database>& database);

} // namespace sdx::records
