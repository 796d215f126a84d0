#pragma once

#include "platform/AppError.h"

#include <QString>

namespace sdx::catalogue {

// Whether a failure of the store concerns the catalogue as a whole (another program
// holds it locked, the disk is full, the file is read-only or damaged) rather than the
// values of one record (a duplicate, a text too long, a number out of range): every
// following record would fail the same way, so a run that stores many records stops at
// the first one.
bool failsTheWholeCatalogue(const AppError& storeFailure);

// The error as the user is told it, naming the catalogue file: "The catalogue ... is
// in use by another program", "The disk holding the catalogue ... is full", ...
AppError catalogueFailure(const AppError& storeFailure, const QString& cataloguePath);

} // namespace sdx::catalogue
