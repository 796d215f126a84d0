#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace sdx {
class SettingsStore;
}

namespace sdx::shell {

// The main window's position between runs: settings "XPos" and "YPos", twips.
//
// Reading: an empty or missing "XPos" means the window is centred. The program
// always writes both keys together; when "XPos" holds a number but "YPos" is missing
// or not a number (an edited or damaged store), or "XPos" itself is not a number,
// the window is centred as well rather than put at a half-known place.
std::optional<QPointF> readWindowPosition(const SettingsStore& store);

// Writing: "XPos" is the left edge as the shortest text of the real number (normally
// a whole number, "1920"), "YPos" the top edge rounded to a whole number.
void writeWindowPosition(SettingsStore& store, double leftTwips, double topTwips);

// The main window's size between runs, beside its position: settings "Width" and
// "Height" (twips, whole numbers) and "Maximized" ("1" or "0"). A missing or damaged
// size keeps the designed size; the caller keeps the size at least its minimum.
struct WindowSize
{
    std::optional<QSizeF> size;
    bool maximized = false;
};
WindowSize readWindowSize(const SettingsStore& store);
void writeWindowSize(SettingsStore& store, double widthTwips, double heightTwips, bool maximized);

// The shortest decimal text that reads back as the same number, without exponent.
QString shortestNumberText(double value);

} // namespace sdx::shell
