#pragma once

#include "midi/SequenceLength.h"

#include <gtest/gtest.h>

namespace sdx::test {

// Two readings of one file that must measure it alike, field by field.
inline void expectSameMeasure(const midi::SequenceMeasure& actual, const midi::SequenceMeasure& expected)
{
    EXPECT_EQ(actual.sixteenths, expected.sixteenths);
    EXPECT_EQ(actual.ticks, expected.ticks);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.declaredTracks, expected.declaredTracks);
    EXPECT_EQ(actual.tracksRead, expected.tracksRead);
    EXPECT_EQ(actual.division, expected.division);
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.errorOffset, expected.errorOffset);
}

} // namespace sdx::test
