#pragma once

#include <QPixmap>
#include <QSize>

namespace sdx::shell {

// The program's icon: a note on a dark rounded square, drawn at the given size.
QPixmap programIcon(const QSize& size);

} // namespace sdx::shell
