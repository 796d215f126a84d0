#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace sdx::catalogue {

// The hidden temporary copies the file commands write into a target folder before a
// copy is put in place: ".sdx-copy-<pid>-<start ticks>-XXXXXX", naming the process
// that writes it, so that what a killed process left behind can be told from a copy
// another program is writing now.

// The mkostemp template of a new temporary copy of this process in the folder (encoded).
QByteArray temporaryCopyTemplate(const QString& folder);

// Removes the temporary copies in the folder whose process no longer runs; those of
// running processes, and names of another form, stay. Gives the number removed; a
// folder that cannot be read removes nothing.
int removeLeftoverCopies(const QString& folder);

} // namespace sdx::catalogue
