#pragma once

#include "platform/Toolkit.h"

namespace sdx::records {

// The hourglass pointer while a handler works, the normal pointer at its end.
class WaitPointer
{
public:
    WaitPointer() { toolkit().setMousePointer(MousePointer::Hourglass); }
    ~WaitPointer() { toolkit().setMousePointer(MousePointer::Default); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

} // namespace sdx::records
