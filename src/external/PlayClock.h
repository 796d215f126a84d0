#pragma once

#include <QString>

#include <optional>

namespace sdx::external {

// Where the file that plays has got to, as the device counts it: its player's tick.
struct PlayPosition
{
    QString fileName;
    int tick = 0;
};

// The device clock of playback, for views that follow it; tests put a fake one in its
// place.
class PlayClock
{
public:
    virtual ~PlayClock() = default;
    // The file that plays and its tick; nothing while none plays.
    virtual std::optional<PlayPosition> playPosition() const = 0;
    // Moves the play to a tick of its file (a play still waiting for its soundfont
    // starts there). False when nothing plays.
    virtual bool seekPlay(int tick) = 0;
};

} // namespace sdx::external
