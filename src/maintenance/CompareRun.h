#pragma once

#include "maintenance/FoundSetRun.h"

namespace sdx::maintenance {

// The compare run of the compare window and of `sonduvex-cli compare`: for every
// record of the found set, in the run's own set (see FoundSetRun), fFileExists of its
// LongName; a missing file is logged as "COMPARE - FILE NOT FOUND: ". No record is
// changed; one deleted meanwhile is counted and passed over. Any failure (a log that
// cannot be written, a move that fails) stops the run; after the finishing steps it
// shows "Drive not ready" (68 to 71) or its text with "( modSonduvex.UpdCompare_Init)".
class CompareRun : public FoundSetRun
{
public:
    using FoundSetRun::FoundSetRun;

    void UpdCompare_Init();

private:
    void report(const AppError& failure) override;
};

} // namespace sdx::maintenance
