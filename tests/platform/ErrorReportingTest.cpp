/*
 * Drives the error boxes and the step runner with a scripted toolkit in place of a user. A test
 * queues its answers, triggers the failure, then inspects the recorded boxes, the mouse pointer
 * and the global last-error record. The runSteps tests also use a Recorder, whose steps throw a
 * set number of times, to prove which steps ran and how often.
 */
#include "platform/ErrorReporting.h"

#include "platform/Globals.h"
#include "platform/Toolkit.h"
#include "support/ScriptedToolkit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace sdx;
using sdx::test::ScriptedToolkit;

// The button set and the icon are added into one code, the same sum that the box records.
constexpr int kARI = mb::AbortRetryIgnore + mb::Exclamation;

class ErrorReportingTest : public ::testing::Test
{
protected:
    // The last-error record is global, so without this a failure from an earlier test in the same
    // process would still be there where lastErrNumber is expected to be 0.
    void SetUp() override { resetGlobals(); }
    ScriptedToolkit tk;
};

TEST_F(ErrorReportingTest, StandardTrapShowsTextAndTagWithoutBlankInOkBox)
{
    reportTrapped(AppError(70, QStringLiteral("Permission denied")), QStringLiteral("( modSonduvex.ShowLyrics)"));
    ASSERT_EQ(tk.boxes().size(), 1);
    // Text and tag are joined directly, with no blank before the parenthesis.
    EXPECT_EQ(tk.boxes()[0].text, QStringLiteral("Permission denied( modSonduvex.ShowLyrics)"));
    EXPECT_EQ(tk.boxes()[0].code, mb::OkOnly);
    EXPECT_EQ(tk.boxes()[0].title, QStringLiteral("Sonduvex32"));
}

TEST(DeviceGroupMessage, CutsBeforeTheFirstParenthesis)
{
    struct Case
    {
        const char* composed;
        const char* shown;
    };
    // Everything from the first "(" on is dropped and " !  " is appended. "No medium found
    // (sr0)..." keeps the blank before its parenthesis, so two blanks precede the "!".
    const Case cases[] = {
        { "Disk not ready( modSonduvex.ShowLyrics)", "Disk not ready !  " },
        // The error's own text has a "(": the cut happens there, not at the tag.
        { "No medium found (sr0)( frmtabData.(Allgemein)_GetPlayFileName)", "No medium found  !  " },
        { "No tag at all", "No tag at all !  " },
        { "(starts with one", " !  " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceGroupMessage(QString::fromUtf8(c.composed)), QString::fromUtf8(c.shown)) << c.composed;
}

TEST_F(ErrorReportingTest, ErrorBoxTextTitleCodeAndAnswer)
{
    // The answer has to be queued before the call, because fErrorBox returns only once the box has
    // been answered.
    tk.answerBox(answer::Ignore);
    const int result = fErrorBox(QStringLiteral("Fehler beim Speichern"), QStringLiteral("cmdUpdate_Click"), kARI,
        AppError(3022, QStringLiteral("duplicate")));
    EXPECT_EQ(result, answer::Ignore);
    ASSERT_EQ(tk.boxes().size(), 1);
    EXPECT_EQ(tk.boxes()[0].text, QStringLiteral("Fehler beim Speichern\n\r\n\rduplicate"));
    EXPECT_EQ(tk.boxes()[0].title, QStringLiteral("Sonduvex32"));
    EXPECT_EQ(tk.boxes()[0].code, kARI);
}

TEST_F(ErrorReportingTest, LastErrorRecordHoldsOnlyTheSecondOfTwoFailures)
{
    tk.answerBox(answer::Ignore);
    tk.answerBox(answer::Ignore);
    fErrorBox(QStringLiteral("first text"), QStringLiteral("first source"), kARI, AppError(71, QStringLiteral("one")));
    // Differs from the first call in the number, description, text and source, so a field left
    // over from the first failure would show.
    fErrorBox(QStringLiteral("Error on delete"), QStringLiteral("cmdDelete_Click"), kARI,
        AppError(3021, QStringLiteral("No current record.")));
    EXPECT_EQ(lastErrNumber(), 3021);
    EXPECT_EQ(lastErrDescription(), QStringLiteral("No current record."));
    EXPECT_EQ(lastErrText(), QStringLiteral("Error on delete"));
    EXPECT_EQ(lastErrSource(), QStringLiteral("cmdDelete_Click"));
}

TEST_F(ErrorReportingTest, PointerDuringAndAfterTheBox)
{
    struct Case
    {
        MousePointer before;
        int answer;
        MousePointer after;
    };
    // An hourglass comes back after Retry and Ignore, since the work goes on, but Abort leaves the
    // default pointer. A default pointer stays default for the answers tried.
    const Case cases[] = {
        { MousePointer::Hourglass, answer::Retry, MousePointer::Hourglass },
        { MousePointer::Hourglass, answer::Ignore, MousePointer::Hourglass },
        { MousePointer::Hourglass, answer::Abort, MousePointer::Default },
        { MousePointer::Default, answer::Abort, MousePointer::Default },
        { MousePointer::Default, answer::Ignore, MousePointer::Default },
    };
    for (const Case& c : cases) {
        std::vector<MousePointer> whileShown;
        // The pointer is sampled while the box is up, because after fErrorBox returns only the
        // final state can be seen. Each pass installs a new callback for its own vector, so size 1
        // means one box per pass.
        tk.onBox = [&](const ScriptedToolkit::Box&) { whileShown.push_back(tk.mousePointer()); };
        tk.setMousePointer(c.before);
        tk.answerBox(c.answer);
        fErrorBox(QStringLiteral("m"), QStringLiteral("s"), kARI, AppError(5, QStringLiteral("d")));
        ASSERT_EQ(whileShown.size(), 1u);
        EXPECT_EQ(whileShown[0], MousePointer::Default) << "the box is shown with the arrow";
        EXPECT_EQ(tk.mousePointer(), c.after) << "answer " << c.answer;
    }
}

// Steps that fail a given number of times before they succeed, recording every run.
struct Recorder
{
    // Holds the step indexes in the order they ran, failed runs included.
    std::vector<int> runs;
    // Holds one counter per step index, counted down with each throw. At 0 the step succeeds.
    std::vector<int> failuresLeft;
    Step step(int index)
    {
        // The step keeps a pointer to this Recorder, so the Recorder must outlive it, and the
        // index must lie within failuresLeft.
        return [this, index] {
            runs.push_back(index);
            if (failuresLeft[index] > 0) {
                --failuresLeft[index];
                throw AppError(71, QStringLiteral("not ready"));
            }
        };
    }
};

TEST_F(ErrorReportingTest, RetryRunsTheFailedStepAgain)
{
    Recorder r { {}, { 0, 2, 0 } };
    tk.answerBox(answer::Retry);
    tk.answerBox(answer::Retry);
    EXPECT_EQ(
        runSteps(kOopsText, QStringLiteral("Form_Load"), { r.step(0), r.step(1), r.step(2) }), StepsResult::Completed);
    // Step 1 throws twice and each Retry repeats only that step. Its third run succeeds, giving 0,
    // 1, 1, 1, 2 with two boxes.
    EXPECT_EQ(r.runs, (std::vector<int> { 0, 1, 1, 1, 2 }));
    ASSERT_EQ(tk.boxes().size(), 2);
    EXPECT_EQ(tk.boxes()[0].text, QStringLiteral("oops! it's not a feature, it's a bug\n\r\n\rnot ready"));
    EXPECT_EQ(tk.boxes()[0].code, mb::AbortRetryIgnore + mb::Exclamation);
    EXPECT_EQ(lastErrSource(), QStringLiteral("Form_Load"));
}

TEST_F(ErrorReportingTest, IgnoreGoesOnWithTheNextStep)
{
    Recorder r { {}, { 0, 5, 0 } };
    tk.answerBox(answer::Ignore);
    EXPECT_EQ(runSteps(QStringLiteral("m"), QStringLiteral("s"), { r.step(0), r.step(1), r.step(2) }),
        StepsResult::Completed);
    // Step 1 could still fail four more times, but Ignore does not run it again, so it appears
    // once.
    EXPECT_EQ(r.runs, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(tk.boxes().size(), 1);
}

TEST_F(ErrorReportingTest, AbortStopsAndEarlierStepsStayDone)
{
    int done = 0;
    Recorder r { {}, { 0, 1, 0 } };
    tk.answerBox(answer::Abort);
    // Wraps step 0 to count a side effect, which shows that Abort neither undoes nor repeats
    // finished work.
    const Step first = [&] {
        ++done;
        r.step(0)();
    };
    EXPECT_EQ(
        runSteps(QStringLiteral("m"), QStringLiteral("s"), { first, r.step(1), r.step(2) }), StepsResult::Aborted);
    EXPECT_EQ(r.runs, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(done, 1);
}

TEST_F(ErrorReportingTest, AnyAnswerOtherThanRetryOrIgnoreEndsTheRun)
{
    Recorder r { {}, { 1, 0 } };
    // Cancel is not one of the buttons in the Abort, Retry, Ignore set, yet it has to end the run
    // just as Abort does.
    tk.answerBox(answer::Cancel);
    EXPECT_EQ(runStep(QStringLiteral("m"), QStringLiteral("s"), r.step(0)), StepsResult::Aborted);
    EXPECT_EQ(r.runs, (std::vector<int> { 0 }));
}

TEST_F(ErrorReportingTest, StepsWithoutFailureShowNothing)
{
    Recorder r { {}, { 0, 0 } };
    EXPECT_EQ(runSteps(QStringLiteral("m"), QStringLiteral("s"), { r.step(0), r.step(1) }), StepsResult::Completed);
    EXPECT_TRUE(tk.boxes().isEmpty());
    EXPECT_EQ(lastErrNumber(), 0);
}

} // namespace
