#pragma once

#include "maintenance/FoundSetRun.h"

namespace sdx::maintenance {

// The compare run of the compare window and of `sonduvex-cli compare`: for every
// record of the found set from the current one on, fFileExists of its LongName; a
// missing file is logged as "COMPARE - FILE NOT FOUND: ". No record is changed. Any
// failure (a log that cannot be written, a move that fails) stops the run; after the
// finishing steps it shows "Drive not ready" (68 to 71) or its text with
// "( modSonduvex.UpdCompare_Init)".
class CompareRun : public FoundSetRun
{
public:
    using FoundSetRun::FoundSetRun;

    void UpdCompare_Init();

private:
    void report(const AppError& failure) override;
};

} // namespace sdx::maintenance
