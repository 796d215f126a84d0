#pragma once

#include "platform/Twips.h"
#include "platform/ui/ScreenTwips.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace sdx::test {

// Twips and pixels of the test screen, for window tests that check placements.
struct ScreenTwipsConversions
{
    double dpiX = screenDpiX();
    double dpiY = screenDpiY();
    QRect screen = QGuiApplication::primaryScreen()->geometry();

    int px(double twips) const { return twipsToPixels(twips, dpiX); }
    int py(double twips) const { return twipsToPixels(twips, dpiY); }
    double tx(int pixels) const { return pixelsToTwips(pixels, dpiX); }
    double ty(int pixels) const { return pixelsToTwips(pixels, dpiY); }
};

} // namespace sdx::test
