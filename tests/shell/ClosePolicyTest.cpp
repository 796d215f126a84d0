/*
 * Puts fCloseRequestGranted through a table of close reasons, skip and busy flags and scripted
 * answers, and checks both the decision and the exact message boxes shown on the way. Each row
 * gets its own ScriptedToolkit and reset globals, so no box, answer or flag carries over to the
 * next. A second test pins the number behind the question box.
 */
#include "shell/ClosePolicy.h"

#include "platform/Globals.h"
#include "support/ScriptedToolkit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace sdx;
using sdx::shell::fCloseRequestGranted;
using sdx::test::ScriptedToolkit;

const QString kQuestion = QStringLiteral("Exit Sonduvex32?");
const QString kRefusal
    = QStringLiteral("Please terminate first your scan, update or compare process, then exit Sonduvex32!");

// Without an answer the row also demands that the question is not asked at all.
struct Case
{
    const char* name;
    int reason;
    bool skip;
    bool busy;
    std::optional<int> answer; // the answer to "Exit Sonduvex32?", when it is asked
    bool granted;
    bool refusalShown;
};

// Reasons 0 and 1 ask first, and the busy flag counts only after a Yes: "user No while busy" ends
// without the refusal. The other reasons listed, and a set skip flag, are granted without a box
// even while busy.
const Case kCases[] = {
    { "user Yes", 0, false, false, answer::Yes, true, false },
    { "user No", 0, false, false, answer::No, false, false },
    { "user Yes while busy", 0, false, true, answer::Yes, false, true },
    { "user No while busy", 0, false, true, answer::No, false, false },
    { "program Yes", 1, false, false, answer::Yes, true, false },
    { "program No", 1, false, false, answer::No, false, false },
    { "program Yes while busy", 1, false, true, answer::Yes, false, true },
    { "session end", 2, false, false, std::nullopt, true, false },
    { "session end while busy", 2, false, true, std::nullopt, true, false },
    { "task manager", 3, false, false, std::nullopt, true, false },
    { "task manager while busy", 3, false, true, std::nullopt, true, false },
    { "unknown reason", 7, false, true, std::nullopt, true, false },
    { "negative reason", -1, false, false, std::nullopt, true, false },
    { "skip flag, user", 0, true, false, std::nullopt, true, false },
    { "skip flag, user while busy", 0, true, true, std::nullopt, true, false },
    { "skip flag, program", 1, true, false, std::nullopt, true, false },
};

TEST(ClosePolicy, CloseRequestTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedToolkit tk;
        resetGlobals();
        // Set after the reset, so that the row's value is the one in force during the call.
        gbBusy = c.busy;
        if (c.answer)
            tk.answerBox(*c.answer);

        EXPECT_EQ(fCloseRequestGranted(c.reason, c.skip), c.granted);

        // Built in the order of appearance, question before refusal: "user Yes while busy" expects
        // two boxes, "session end" none.
        std::vector<ScriptedToolkit::Box> expected;
        if (c.answer)
            expected.push_back({ kQuestion, mb::YesNo + mb::Question, QStringLiteral("Sonduvex32 by Tolvengar") });
        if (c.refusalShown)
            expected.push_back({ kRefusal, mb::Exclamation, QStringLiteral("Sonduvex32") });
        // Must stop the test on a mismatch, because the loop below indexes the shown boxes by the
        // expected count.
        ASSERT_EQ(tk.boxes().size(), static_cast<qsizetype>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(tk.boxes()[i].text, expected[i].text);
            EXPECT_EQ(tk.boxes()[i].code, expected[i].code);
            EXPECT_EQ(tk.boxes()[i].title, expected[i].title);
        }
        EXPECT_TRUE(tk.allAnswersUsed());
        EXPECT_EQ(gbBusy, c.busy) << "the close request never changes the busy flag";
    }
    resetGlobals();
}

// The table compares with the sum of mb::YesNo and mb::Question; this test pins the value itself,
// so a change to those constants is noticed too.
TEST(ClosePolicy, QuestionCodeIs36)
{
    ScriptedToolkit tk;
    tk.answerBox(answer::No);
    fCloseRequestGranted(0, false);
    ASSERT_EQ(tk.boxes().size(), 1);
    EXPECT_EQ(tk.boxes()[0].code, 36);
}

} // namespace
