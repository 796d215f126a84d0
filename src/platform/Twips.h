#pragma once

namespace sdx {

// Window geometry is kept in twips, 1/1440 inch. Pixels map to twips through the
// screen's logical dots per inch (96 on a normal desktop: 15 twips per pixel).
inline constexpr double kTwipsPerInch = 1440.0;

double pixelsToTwips(double pixels, double dotsPerInch);
// Nearest whole pixel.
int twipsToPixels(double twips, double dotsPerInch);

} // namespace sdx
