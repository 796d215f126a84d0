/*
 * Places the help window from plain rectangles, without touching a widget. The horizontal place is
 * chosen first, then both coordinates are clamped to the screen.
 */
#include "shell/HelpPlacement.h"

#include <algorithm>

namespace sdx::shell {

QPoint helpWindowPosition(const QRect& mainFrame, const QSize& helpFrame, const QRect& availableScreen)
{
    constexpr int kGap = 8;
    // QRect::right() is the last pixel inside, so right edges at 1919 and 999 leave 1919 - 999 - 8
    // = 912; a 640 wide window fits, at x = 1008.
    const int roomRight = availableScreen.right() - mainFrame.right() - kGap;
    const int roomLeft = mainFrame.left() - availableScreen.left() - kGap;
    int x;
    if (roomRight >= helpFrame.width())
        x = mainFrame.right() + 1 + kGap;
    else if (roomLeft >= helpFrame.width())
        x = mainFrame.left() - kGap - helpFrame.width();
    else if (roomRight >= roomLeft)
        x = availableScreen.right() + 1 - helpFrame.width();
    else
        x = availableScreen.left();
    int y = mainFrame.top();
    // On the screen, its top left corner first when it is larger than the screen.
    x = std::max(availableScreen.left(), std::min(x, availableScreen.right() + 1 - helpFrame.width()));
    y = std::max(availableScreen.top(), std::min(y, availableScreen.bottom() + 1 - helpFrame.height()));
    return { x, y };
}

} // namespace sdx::shell
