#pragma once

#include "platform/AppError.h"

#include <QString>

namespace sdx::catalogue {

// A catalogue this process may not change: the file is not writable for this user,
// its folder is not (SQLite could not make or remove the write-ahead log and its
// index there), or it lies on a read-only mount (a CD, a read-only share).
bool catalogueIsReadOnly(const QString& path);

// The name a read-only catalogue is opened by: an SQLite URI opened read-only that
// makes no file beside the catalogue. A catalogue closed as this program closes it has
// no write-ahead log, and is read as an unchanging file ("immutable": no locks, no
// -shm). One whose log still holds commits (a writer has it open, or was killed) is
// read through the log and its index as they are ("readonly_shm"), so those commits
// are seen and no index is made. Throws AppError when the log cannot be read that way
// (its index file is missing).
QString readOnlyOpenName(const QString& path);

// The refusal of every change to a read-only catalogue, before anything changes:
// AppError 70 (the store's number for a read-only file) "The catalogue <path> is
// read-only."
AppError readOnlyRefusal(const QString& path);

} // namespace sdx::catalogue
