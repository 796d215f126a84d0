/*
 * Turns a failed system call's errno into the program's error number and pairs such numbers with
 * text. The text has two sources: an error built from errno carries the system's own message,
 * while errorDescription gives fixed English wording for a number alone. No state is kept, and a
 * value without a case still gets an answer.
 */
#include "platform/ErrorNumbers.h"

#include <cerrno>
#include <cstring>

namespace sdx {

// The mapping loses detail: EACCES, EPERM and EROFS all become PermissionDenied. Zero, which means
// no error, lands in the default too, so call this only after a failure.
int errorNumberFromErrno(int e)
{
    switch (e) {
    case ENODEV:
    case ENXIO:
        return err::DeviceUnavailable;
    case EACCES:
    case EPERM:
    case EROFS:
        return err::PermissionDenied;
    case EIO:
    case ENOMEDIUM:
    case ENOTCONN:
    case ESTALE:
        return err::DiskNotReady;
    // ENOENT also covers a missing folder along the path; PathNotFound is left for a component
    // that is no folder.
    case ENOENT:
        return err::FileNotFound;
    case ENOTDIR:
        return err::PathNotFound;
    case EEXIST:
        return err::FileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
        return err::DiskFull;
    case EXDEV:
        return err::DifferentDrive;
    default:
        // Not a device fault: reporting it as "disk not ready" would send it down the
        // device-group path of the callers.
        return err::PathFileAccess;
    }
}

AppError appErrorFromErrno(int e)
{
    // The message keeps the exact cause the number drops. It is copied at once because strerror
    // may reuse its buffer.
    return AppError(errorNumberFromErrno(e), QString::fromLocal8Bit(std::strerror(e)));
}

QString errorDescription(int number)
{
    switch (number) {
    case err::DeviceUnavailable:
        return QStringLiteral("Device unavailable");
    case err::PermissionDenied:
        return QStringLiteral("Permission denied");
    case err::DiskNotReady:
        return QStringLiteral("Disk not ready");
    case err::FileNotFound:
        return QStringLiteral("File not found");
    case err::PathNotFound:
        return QStringLiteral("Path not found");
    case err::FileAlreadyExists:
        return QStringLiteral("File already exists");
    case err::DiskFull:
        return QStringLiteral("Disk full");
    case err::DifferentDrive:
        return QStringLiteral("Can't rename with different drive");
    case err::PathFileAccess:
        return QStringLiteral("Path/File access error");
    // From here on, the numbers never come from errorNumberFromErrno.
    case err::DuplicateKey:
        return QStringLiteral("The changes you requested to the table were not successful because they would "
                              "create duplicate values in the index, primary key, or relationship.");
    case err::DialogCancelled:
        return QStringLiteral("Cancel was selected.");
    case err::FieldTooSmall:
        return QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
    case err::Overflow:
        return QStringLiteral("Overflow");
    case err::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case err::NotADatabase:
        return QStringLiteral("Unrecognized database format.");
    case err::NoCurrentRecord:
        return QStringLiteral("No current record.");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

} // namespace sdx
