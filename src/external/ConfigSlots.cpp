/*
 * Turns slot indexes into one-based setting keys and back by exact comparison: index 2 gives
 * "Sequencer3", while "sequencer3" gives -1.
 */
#include "external/ConfigSlots.h"

namespace sdx::external {

QString sequencerKey(int index)
{
    if (index < 0 || index >= kSequencerSlots)
        return {};
    return QStringLiteral("Sequencer") + QString::number(index + 1);
}

int activeOptionIndex(const QString& activeSequencer)
{
    for (int i = 0; i < kSequencerSlots; ++i) {
        if (activeSequencer == sequencerKey(i))
            return i;
    }
    return -1;
}

} // namespace sdx::external
