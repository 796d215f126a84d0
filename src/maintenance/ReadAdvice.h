#pragma once

#include <QString>

namespace sdx::maintenance {

// Asks the kernel to read the file into the page cache in the background, so that on a
// cold cache the disk is kept busy while the workers analyse the files before it.
// Never the open catalogue itself (closing a descriptor of it would drop SQLite's
// locks); anything but a regular file, or a file that cannot be opened, is left alone.
void adviseReadSoon(const QString& path);

} // namespace sdx::maintenance
