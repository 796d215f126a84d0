#include "platform/CentreArithmetic.h"

#include <cmath>

namespace sdx {

long long roundHalfEven(double value)
{
    return static_cast<long long>(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

long long wholeDiv(double dividend, double divisor)
{
    const long long d = roundHalfEven(divisor);
    if (d == 0)
        return 0; // nothing sensible to centre on
    return roundHalfEven(dividend) / d; // C++ integer division truncates toward zero
}

QPointF centredWithin(const TwipsRect& area, double windowWidth, double windowHeight)
{
    const double left = area.left + static_cast<double>(wholeDiv(area.width - windowWidth, 2));
    const double top = area.top + static_cast<double>(wholeDiv(area.height - windowHeight, 2));
    return { static_cast<double>(roundHalfEven(left)), static_cast<double>(roundHalfEven(top)) };
}

} // namespace sdx
