#include "platform/Twips.h"

#include <cmath>

namespace sdx {
namespace {
// A screen that reports no density is treated as a normal desktop.
double usableDpi(double dotsPerInch)
{
    return dotsPerInch > 0.0 ? dotsPerInch : 96.0;
}
} // namespace

double pixelsToTwips(double pixels, double dotsPerInch)
{
    return pixels * kTwipsPerInch / usableDpi(dotsPerInch);
}

int twipsToPixels(double twips, double dotsPerInch)
{
    return static_cast<int>(std::lround(twips * usableDpi(dotsPerInch) / kTwipsPerInch));
}

} // namespace sdx
