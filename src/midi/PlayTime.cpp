/*
 * Turns a length in sixteenths and a tempo into minutes and seconds by integer arithmetic, and
 * gives the result as text or as seconds of the day.
 */
#include "midi/PlayTime.h"

#include <cstdio>

namespace sdx::midi {

std::string PlayTime::text() const
{
    if (beyondHour)
        return "23:59:59";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "00:%02d:%02d", minutes, seconds);
    return buffer;
}

int PlayTime::secondsOfDay() const
{
    return beyondHour ? 23 * 3600 + 59 * 60 + 59 : minutes * 60 + seconds;
}

std::optional<PlayTime> ConvertTime(std::int16_t tempo, std::int32_t length, FailureSink& sink)
{
    if (tempo == 0) {
        sink.report({ failure::DivisionByZero, failureDescription(failure::DivisionByZero), tag::ConvertTime });
        return std::nullopt;
    }
    if (tempo < 0 || length < 0) {
        sink.report({ failure::InvalidArgument, failureDescription(failure::InvalidArgument), tag::ConvertTime });
        return std::nullopt;
    }
    // t in ten-thousandths of a minute: round(length / (4 tempo) * 10000), half up.
    const std::int64_t l = length;
    const std::int64_t t = tempo;
    // 10000 l / (4 t) is 2500 l / t; doubling both sides and adding t rounds it half up. 100
    // sixteenths at tempo 120 give 500120 / 240 = 2083, so 0 minutes and 2083 * 60 / 10000 = 12
    // seconds.
    const std::int64_t tenThousandths = (5000 * l + t) / (2 * t);
    // Exactly 60 minutes still passes and is held as minutes 60, seconds 0.
    if (tenThousandths > 60 * 10000)
        return PlayTime { 0, 0, true };
    const int minutes = static_cast<int>(tenThousandths / 10000);
    const int fraction = static_cast<int>(tenThousandths % 10000);
    return PlayTime { minutes, fraction * 60 / 10000, false };
}

} // namespace sdx::midi
