/*
 * Supplies the compare window's names and captions and binds its run to the host's found set;
 * RunWindow handles the controls and closing.
 */
#include "maintenance/ui/frmCompare.h"

namespace sdx::maintenance {
namespace {

RunWindowTexts compareTexts()
{
    // Filled by position, so the order must match RunWindowTexts; two swapped strings would still
    // compile.
    return {
        QStringLiteral("frmCompare"),
        QStringLiteral("Compare Sonduvex32 "),
        QStringLiteral("fraCompare"),
        QStringLiteral("cmdCompare"),
        QStringLiteral("C&ompare"),
        QStringLiteral("cmdCancelCompare"),
        QStringLiteral("prgCompare"),
        QStringLiteral("comparing "),
        QStringLiteral("comparing done"),
        QStringLiteral("lblCompareCounts"),
        false,
    };
}

} // namespace

frmCompare::frmCompare(catalogue::MainHost& host)
    : RunWindow(host, compareTexts())
    , m_run(foundSetOf(host), *this)
{
}

} // namespace sdx::maintenance
