#pragma once

#include "music/RollNotes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sdx::musicview {

// A roll placed on its rows: the keys the file plays outside the drums from the highest
// down, then a gap row, then one row for each drum key struck (lowest first). Made on
// the worker thread, so that the window only draws.
struct RollLayout
{
    music::RollNotes roll;
    int highestKey = 0; // of the key rows; none when keyRows is 0
    int keyRows = 0;
    std::vector<std::uint8_t> drumKeys; // the drum lane's rows, lowest key first
    double longestNote = 0; // seconds, so that a drawing can find what reaches into view
    std::vector<int> rows; // the row of each note of roll.notes

    bool hasDrums() const { return !drumKeys.empty(); }
    // The first row of the drum lane.
    int drumLaneRow() const { return keyRows + (keyRows > 0 ? 1 : 0); }
    int totalRows() const { return drumLaneRow() + static_cast<int>(drumKeys.size()); }
    // The row of a key outside the drums, or of a drum key (-1 when it has none).
    int keyRow(int key) const;
    int drumRow(int key) const;
};

RollLayout layOutRoll(music::RollNotes roll);

// "C4" for key 60, "C#4", ... (octaves as most sequencers count them, "C-1" for key 0).
QString keyName(int key);

} // namespace sdx::musicview
