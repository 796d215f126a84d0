#pragma once

#include "platform/AppError.h"

#include <QString>

namespace sdx {

// Error numbers the program tests. Platform errors are mapped onto them so that the
// device group and the store's duplicate refusal keep their meaning on Linux.
namespace err {
inline constexpr int DeviceUnavailable = 68; // ENODEV, ENXIO
inline constexpr int DeviceIo = 69; // reserved in the device group
inline constexpr int PermissionDenied = 70; // EACCES, EPERM, EROFS
inline constexpr int DiskNotReady = 71; // EIO, ENOMEDIUM, ENOTCONN, ESTALE
inline constexpr int FileNotFound = 53; // ENOENT
inline constexpr int PathNotFound = 76; // ENOTDIR
inline constexpr int FileAlreadyExists = 58; // EEXIST
inline constexpr int DiskFull = 61; // ENOSPC, EDQUOT
inline constexpr int DifferentDrive = 74; // EXDEV: a rename cannot cross file systems
inline constexpr int PathFileAccess = 75; // any other errno
inline constexpr int DuplicateKey = 3022; // unique index refused a record
inline constexpr int DialogCancelled = 32755;
inline constexpr int FieldTooSmall = 3163; // text longer than its field
inline constexpr int Overflow = 6; // number outside its field's range
inline constexpr int TypeMismatch = 13; // value of the wrong kind for its field
inline constexpr int NotADatabase = 3343; // file is not a catalogue
inline constexpr int CatalogueLocked = 3218; // another program holds the catalogue's write lock
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int GenericStore = 3146; // any other store failure
inline constexpr int ClipboardUnavailable = 521; // the clipboard would not take the text
} // namespace err

inline bool isDeviceGroup(int number)
{
    return number >= 68 && number <= 71;
}

// Program error number for a C errno value.
int errorNumberFromErrno(int errnoValue);

// AppError for a C errno value, described in the system's own words.
AppError appErrorFromErrno(int errnoValue);

// The description of a program error number when no platform text is at hand.
QString errorDescription(int number);

} // namespace sdx
