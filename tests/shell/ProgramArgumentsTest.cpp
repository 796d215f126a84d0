/*
 * Runs argument lists through parseProgramArguments against a fixed working folder, then checks
 * the usage and version texts. No row touches a real file, so the paths need not exist.
 */
#include "shell/ProgramArguments.h"

#include <gtest/gtest.h>

namespace sdx::shell {
namespace {

using Action = ProgramArguments::Action;

struct ArgumentsCase
{
    QStringList arguments;
    Action action;
    QString file;
};

class ProgramArgumentsTable : public ::testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(ProgramArgumentsTable, GiveTheAction)
{
    const ArgumentsCase& c = GetParam();
    const ProgramArguments parsed = parseProgramArguments(c.arguments, QStringLiteral("/home/u/Musik"));
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.file, c.file);
    // Both sides are booleans: an error text must be there for a usage error and must be absent
    // for the other actions.
    EXPECT_EQ(parsed.error.isEmpty(), c.action != Action::UsageError);
}

// Relative names are joined to the folder and cleaned: "../Pop/./x.MID" under /home/u/Musik
// becomes /home/u/Pop/x.MID, its case kept. After "--" even "--help" is a file name. An empty
// argument is an error, unlike an empty list.
INSTANTIATE_TEST_SUITE_P(ProgramArguments, ProgramArgumentsTable,
    ::testing::Values(ArgumentsCase { {}, Action::Start, {} },
        ArgumentsCase { { QStringLiteral("--help") }, Action::Help, {} },
        ArgumentsCase { { QStringLiteral("-h") }, Action::Help, {} },
        ArgumentsCase { { QStringLiteral("--version") }, Action::Version, {} },
        ArgumentsCase { { QStringLiteral("/midi/a b.mid") }, Action::Start, QStringLiteral("/midi/a b.mid") },
        ArgumentsCase { { QStringLiteral("../Pop/./x.MID") }, Action::Start, QStringLiteral("/home/u/Pop/x.MID") },
        ArgumentsCase { { QStringLiteral("--"), QStringLiteral("-odd.mid") }, Action::Start,
            QStringLiteral("/home/u/Musik/-odd.mid") },
        ArgumentsCase {
            { QStringLiteral("--"), QStringLiteral("--help") }, Action::Start, QStringLiteral("/home/u/Musik/--help") },
        ArgumentsCase { { QStringLiteral("-") }, Action::Start, QStringLiteral("/home/u/Musik/-") },
        ArgumentsCase { { QStringLiteral("--bogus") }, Action::UsageError, {} },
        ArgumentsCase { { QStringLiteral("a.mid"), QStringLiteral("b.mid") }, Action::UsageError, {} },
        ArgumentsCase { { QString() }, Action::UsageError, {} }));

TEST(ProgramArgumentsTexts, NameTheProgramAndItsVersion)
{
    EXPECT_TRUE(programUsageText().startsWith(QStringLiteral("Usage: sonduvex32 [FILE]\n")));
    // SDX_VERSION must be a string literal macro, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(programVersionText(), QStringLiteral("sonduvex32 " SDX_VERSION "\n"));
}

} // namespace
} // namespace sdx::shell
