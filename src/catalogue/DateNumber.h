#pragma once

#include <QDateTime>

namespace sdx::catalogue {

// Date/Time values are kept as the store's date number: days since 30 December 1899,
// the fraction being the time of day. A play time 00:MM:SS is a pure time (day 0).
double toDateNumber(const QDateTime& value);
QDateTime fromDateNumber(double number);

} // namespace sdx::catalogue
