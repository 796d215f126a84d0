#pragma once

#include "midi/Failure.h"
#include "platform/AppError.h"

#include <QString>

namespace sdx::maintenance {

// The failure of an analysis function as the program's error: its number (an
// operating-system error mapped onto the program's numbers) and its description.
AppError toAppError(const midi::Failure& failure);

// The text its message box shows: description and source tag run together.
QString failureMessage(const midi::Failure& failure);

// Shows every failure of the analysis at once in the standard trap box (text and
// source tag, OK, "Sonduvex32"), as each function's own failure handler does.
class TrappedSink : public midi::FailureSink
{
public:
    void report(const midi::Failure& failure) override;
};

} // namespace sdx::maintenance
