#include "records/Availability.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <string>

namespace sdx::records {
namespace {

// One row per state: the expected availability as a string of flags in the order
// edit, "..." buttons, delete, delete found set, copy, save, cancel, enter find mode,
// navigation, play-mode buttons, inputs writable.
struct AvailabilityCase
{
    const char* name;
    RecordState state;
    const char* expected;
};

void PrintTo(const AvailabilityCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string flags(const Availability& a)
{
    std::string s;
    for (bool f : { a.edit, a.editorButtons, a.deleteRecord, a.deleteMore, a.clipboard, a.update, a.ignore,
             a.searchEnter, a.navigation, a.playModeButtons, a.inputsWritable })
        s += f ? '1' : '0';
    return s;
}

class AvailabilityTest : public ::testing::TestWithParam<AvailabilityCase>
{
};

TEST_P(AvailabilityTest, FollowsTheRules)
{
    EXPECT_EQ(flags(availabilityFor(GetParam().state)), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(States, AvailabilityTest,
    ::testing::Values(AvailabilityCase { "browse with records", { false, true, false, false }, "11101001110" },
        AvailabilityCase { "browse, empty set", { false, false, false, false }, "00001001110" },
        AvailabilityCase { "editing", { true, true, false, false }, "00000010001" },
        AvailabilityCase { "editing a found record", { true, true, true, false }, "00000010001" },
        AvailabilityCase { "found state", { false, true, true, false }, "11111001110" },
        AvailabilityCase { "found state, set emptied", { false, false, true, false }, "00001001110" },
        // right after a find the rules still count example entry: no copy
        AvailabilityCase { "example entry with records", { false, true, true, true }, "11110001110" },
        AvailabilityCase { "example entry, no records", { false, false, true, true }, "00000001110" }),
    [](const ::testing::TestParamInfo<AvailabilityCase>& param) {
        std::string n = param.param.name;
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return n;
    });

} // namespace
} // namespace sdx::records
