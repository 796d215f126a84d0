/*
 * Keeps the process's toolkit, which it does not own; asking before one is set ends the process.
 */
#include "platform/Toolkit.h"

#include <cstdio>
#include <cstdlib>

namespace sdx {
namespace {
Toolkit* g_toolkit = nullptr;
}

Toolkit& toolkit()
{
    if (!g_toolkit) {
        std::fputs("Sonduvex32: no toolkit set\n", stderr);
        std::abort();
    }
    return *g_toolkit;
}

void setToolkit(Toolkit* tk)
{
    g_toolkit = tk;
}

} // namespace sdx
