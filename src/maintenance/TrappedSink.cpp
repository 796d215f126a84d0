/*
 * Converts analysis failures into the program's errors, either as message text or shown in a box.
 */
#include "maintenance/TrappedSink.h"

#include "platform/ErrorNumbers.h"
#include "platform/ErrorReporting.h"

namespace sdx::maintenance {

AppError toAppError(const midi::Failure& failure)
{
    // An osError of 0 means there is none; any other value wins over the failure's own number.
    const int number = failure.osError != 0 ? errorNumberFromErrno(failure.osError) : failure.number;
    return AppError(number, QString::fromLocal8Bit(failure.description));
}

QString failureMessage(const midi::Failure& failure)
{
    return composeTrapped(toAppError(failure), QString::fromLatin1(failure.tag));
}

void TrappedSink::report(const midi::Failure& failure)
{
    reportTrapped(toAppError(failure), QString::fromLatin1(failure.tag));
}

} // namespace sdx::maintenance
