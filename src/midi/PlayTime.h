#pragma once

#include "midi/Failure.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sdx::midi {

// A play length as a time of day with hours 0: minutes 0 to 60 and seconds. A piece
// of more than 60 minutes is not written out; 23:59:59 stands for it.
struct PlayTime
{
    int minutes = 0;
    int seconds = 0;
    bool beyondHour = false;

    // "00:MM:SS", or "23:59:59" beyond the hour.
    std::string text() const;
    // Seconds since midnight of the time of day it is held as (00:60:00 is 01:00:00).
    int secondsOfDay() const;
    bool operator==(const PlayTime&) const = default;
};

// ConvertTime: length sixteenths / (4 x tempo) minutes, rounded to four decimals (half
// up), whole minutes and the truncated seconds of the four decimals. Computed in
// integers, so neither floating-point error nor the decimal separator plays a part.
// A tempo of 0 is reported (division by zero) and gives no play time.
std::optional<PlayTime> ConvertTime(std::int16_t tempo, std::int32_t length, FailureSink& sink);

} // namespace sdx::midi
