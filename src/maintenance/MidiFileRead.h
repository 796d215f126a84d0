#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace sdx::maintenance {

// One MIDI file read for the catalogue: size, date of last change and contents, read
// once; the analysis works on the contents only.
struct MidiFileRead
{
    qint64 size = 0;
    QDateTime lastChanged; // local time, whole seconds
    std::vector<std::uint8_t> bytes; // the file, or its first kMaxBytes
};

// Files larger than this are measured from their first part only (a MIDI file of that
// size does not occur; it keeps a stray huge file from costing memory).
inline constexpr qint64 kMaxMidiBytes = 64 * 1024 * 1024;

// Opens the file for reading (never writing), takes its length and date, reads it and
// closes it. Throws AppError with the system's description when it cannot be opened or
// read (gone, locked, a folder, the drive not ready).
MidiFileRead readMidiFile(const QString& path);

} // namespace sdx::maintenance
