#pragma once

#include <QString>

namespace sdx::maintenance {

// fFileExists: true when the path is not empty and names a plain file that is not
// hidden (its name does not start with "."). Folders and other entries do not count;
// a look-up that fails (permission, a device that is not ready) counts as absent and
// is not reported.
bool fFileExists(const QString& path);

} // namespace sdx::maintenance
