#pragma once

#include <QPointF>

namespace sdx {

// The integer rules of centring a window, in twips.
//
// Both operands of the division are first rounded to whole numbers (half to even),
// the quotient is truncated toward zero. Offsets that come out negative stay: a
// window larger than its parent starts left of or above the parent's edge.
//
// Results are whole twips held in 32 bits. Positions of 16 bits (at most 32767 twips,
// about 22.7 inches) are too small for today's desktops: a window on a second
// monitor already lies beyond them, and refusing to place it would be no help to
// anyone, so the range is not limited.

// Round half to even, as the conversions of whole numbers do.
long long roundHalfEven(double value);
// Whole-number division: operands rounded half to even, quotient truncated toward zero.
long long wholeDiv(double dividend, double divisor);

struct TwipsRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// Top-left corner of a window of the given size centred within an area: the screen
// (its origin is 0, 0 on the primary screen) or the parent window. The corner is
// left + (width - window width) div 2, top + (height - window height) div 2.
QPointF centredWithin(const TwipsRect& area, double windowWidth, double windowHeight);

} // namespace sdx
