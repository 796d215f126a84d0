#pragma once

#include <QString>

namespace sdx::external {

// The four sequencer slots of the configuration: slot i (0 ... 3) is the key
// "Sequencer" + (i + 1) and the option button optSeq(i).
inline constexpr int kSequencerSlots = 4;

// "Sequencer1" ... "Sequencer4" for index 0 ... 3; empty outside.
QString sequencerKey(int index);
// The option named exactly by an "active Sequencer" value; -1 for any other value.
int activeOptionIndex(const QString& activeSequencer);

} // namespace sdx::external
