#pragma once

#include <QRect>

class QPainter;

namespace sdx::shell {

// The splash picture, drawn to fill the given rectangle: an evening gradient with a
// music stave and a few notes running across it.
void paintSplashPicture(QPainter& painter, const QRect& area);

} // namespace sdx::shell
