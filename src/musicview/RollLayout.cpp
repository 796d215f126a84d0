/*
 * Turns a list of timed notes into rows for drawing. One pass finds the key range and the drum
 * keys struck; a second gives each note its row through keyRow or drumRow, which read what the
 * first pass stored. Keys and drums share one row numbering, the drums after the gap.
 */
#include "musicview/RollLayout.h"

#include <algorithm>

namespace sdx::musicview {
namespace {

constexpr int kDrumChannel = 9; // channel 10 counted from 0

} // namespace

int RollLayout::keyRow(int key) const
{
    // With highestKey 72 and 13 rows the lowest key is 60: key 60 gives row 12, key 59 gives -1.
    if (keyRows == 0 || key > highestKey || key <= highestKey - keyRows)
        return -1;
    return highestKey - key;
}

int RollLayout::drumRow(int key) const
{
    const auto it = std::lower_bound(drumKeys.begin(), drumKeys.end(), key);
    if (it == drumKeys.end() || *it != key)
        return -1;
    return drumLaneRow() + static_cast<int>(it - drumKeys.begin());
}

RollLayout layOutRoll(music::RollNotes roll)
{
    RollLayout layout;
    int lowest = 128;
    int highest = -1;
    std::vector<bool> drums(128);
    for (const music::RollNote& n : roll.notes) {
        if (n.channel == kDrumChannel) {
            drums[n.key] = true;
        } else {
            lowest = std::min(lowest, int { n.key });
            highest = std::max(highest, int { n.key });
        }
        layout.longestNote = std::max(layout.longestNote, n.end - n.start);
    }
    if (highest >= 0) {
        layout.highestKey = highest;
        layout.keyRows = highest - lowest + 1;
    }
    for (int key = 0; key < 128; ++key) {
        if (drums[static_cast<std::size_t>(key)])
            layout.drumKeys.push_back(static_cast<std::uint8_t>(key));
    }
    layout.rows.reserve(roll.notes.size());
    for (const music::RollNote& n : roll.notes)
        layout.rows.push_back(n.channel == kDrumChannel ? layout.drumRow(n.key) : layout.keyRow(n.key));
    // Moved last, as both loops above read its notes.
    layout.roll = std::move(roll);
    return layout;
}

QString keyName(int key)
{
    static const char* const kNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (key < 0 || key > 127)
        return {};
    // Key 61: 61 % 12 is 1 and 61 / 12 - 1 is 4, so "C#4".
    return QString::fromLatin1(kNames[key % 12]) + QString::number(key / 12 - 1);
}

} // namespace sdx::musicview
