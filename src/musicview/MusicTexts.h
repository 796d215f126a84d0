#pragma once

#include "music/MusicDetails.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace sdx::musicview {

// Texts from files are cut to this many characters for display ("…" marks the cut),
// and at most this many names of each kind are listed.
inline constexpr int kMaxShownChars = 64;
inline constexpr int kMaxShownNames = 32;

QString shownText(const std::string& utf8);

// The file's figures, one "Name: value" a line.
QStringList figureLines(const music::MusicDetails& details);

// One line of the channel table.
struct ChannelRow
{
    QString channel; // "1" .. "16"
    QString instrument; // the General MIDI names of its programs; the kit on channel 10
    QString notes;
    QString range; // "C4 – G5"
};
std::vector<ChannelRow> channelRows(const music::MusicDetails& details);

// The track and instrument names, each cut, as lines ("Track: …", "Instrument: …").
QStringList nameLines(const music::MusicDetails& details);

// "Drums" for the standard kit (program 0), else "Drums (<kit> kit)" or
// "Drums (kit <n>)" for one General MIDI does not name.
QString drumKitName(int program);

} // namespace sdx::musicview
