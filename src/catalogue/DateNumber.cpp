#include "catalogue/DateNumber.h"

#include <cmath>

namespace sdx::catalogue {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

// The whole part counts days from the epoch (negative before it); the fraction is the
// time of day whatever the sign, so 29 Dec 1899 06:00 is -1.25.
double toDateNumber(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDateNumber(double number)
{
    double whole = 0;
    const double fraction = std::fabs(std::modf(number, &whole));
    qint64 days = static_cast<qint64>(whole);
    qint64 msecs = std::llround(fraction * kMsecsPerDay);
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        days += number < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

} // namespace sdx::catalogue
