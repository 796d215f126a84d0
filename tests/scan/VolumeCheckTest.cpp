/*
 * Tests how CheckVolume finds the label of the volume that holds gsSearchPath, and how
 * BrowseDialog opens the scan window only when that succeeds. FakeVolumeLabels answers the label
 * look-up, while ScriptedToolkit answers the folder dialog and records the message boxes, so no
 * real disk or dialog is needed. CheckVolume returns nothing: its outcome is read from gbVolumeOk,
 * gsDiskVolume and the recorded boxes, and the globals are therefore reset around each test.
 */
#include "QtPrinters.h"

#include "platform/AppError.h"
#include "platform/ErrorNumbers.h"
#include "platform/Globals.h"
#include "scan/BrowseDialog.h"
#include "scan/VolumeCheck.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeVolumeLabels;
using test::ScriptedToolkit;

class VolumeCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        labels.addVolume(QStringLiteral("/media/u/MIDI"), QStringLiteral("MIDI 1"));
        // A known volume with an empty label, which has to be refused like one that was never
        // labelled.
        labels.addVolume(QStringLiteral("/media/u/BLANK"), QString());
    }
    void TearDown() override { resetGlobals(); }

    ScriptedToolkit toolkit;
    FakeVolumeLabels labels;
};

TEST_F(VolumeCheckTest, ALabelIsTakenSilently)
{
    gsSearchPath = QStringLiteral("/media/u/MIDI/Jazz");

    CheckVolume();

    EXPECT_TRUE(gbVolumeOk);
    EXPECT_EQ(gsDiskVolume, QStringLiteral("MIDI 1"));
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    // One query, made with the folder itself: finding the volume above it is the look-up's work.
    EXPECT_EQ(labels.queries(), QStringList({ "/media/u/MIDI/Jazz" }));
}

TEST_F(VolumeCheckTest, NoLabelOrAFailingLookUpRefusesTheVolumeWithItsMessage)
{
    struct Case
    {
        const char* name;
        // Without a value the look-up works and gives the empty label.
        std::optional<AppError> failure;
        QString text;
        int code;
    };
    // A missing label is a plain refusal with an exclamation mark. A failing look-up shows the
    // error's own text first, then the tag of the procedure that reports it, then the explanation.
    const Case cases[] = {
        { "no label", std::nullopt,
            QStringLiteral("There's no volume on disk, you must label it before you scan or save new records"),
            mb::OkOnly + mb::Exclamation },
        { "look-up fails", AppError(err::PermissionDenied, QStringLiteral("Permission denied")),
            QStringLiteral("Permission denied( modSonduvex.(Allgemein)_CheckVolume) The label of the volume that "
                           "holds /media/u/BLANK/x cannot be read. The files of /media/u/BLANK/x are catalogued "
                           "with the label of their volume, so it needs a label that can be read."),
            mb::OkOnly },
    };
    for (const Case& c : cases) {
        // A fake of its own for each case answers in place of the fixture's, so a failure set in
        // one case cannot reach the next.
        FakeVolumeLabels fake;
        fake.addVolume(QStringLiteral("/media/u/BLANK"), QString());
        if (c.failure)
            fake.failWith(*c.failure);
        // The toolkit serves both cases, and exactly one box is expected from each.
        toolkit.clear();
        // Starts as the opposite of the expected result, so the check fails if CheckVolume leaves
        // the flag alone.
        gbVolumeOk = true;
        gsDiskVolume = QStringLiteral("EARLIER");
        gsSearchPath = QStringLiteral("/media/u/BLANK/x");

        CheckVolume();

        EXPECT_FALSE(gbVolumeOk) << c.name;
        ASSERT_EQ(toolkit.boxes().size(), 1) << c.name;
        EXPECT_EQ(toolkit.boxes()[0].text, c.text) << c.name;
        EXPECT_EQ(toolkit.boxes()[0].code, c.code) << c.name;
        EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle) << c.name;
    }
}

// A device the user may not probe: the mount is known, its label is not.
class UnreadableLabels : public FakeVolumeLabels
{
public:
    // Only the label fails here and the inherited mount look-up still answers. The message can
    // therefore say "mounted at /media/u/MIDI", where the failWith() case above has to make do
    // with "the volume that holds" the folder.
    QString label(const QString&) override
    {
        throw AppError(err::PermissionDenied, QStringLiteral("Operation not permitted"));
    }
};

TEST_F(VolumeCheckTest, ALabelThatCannotBeReadIsExplainedNamingTheVolume)
{
    UnreadableLabels unreadable;
    unreadable.addVolume(QStringLiteral("/media/u/MIDI"), QStringLiteral("MIDI 1"));
    gsSearchPath = QStringLiteral("/media/u/MIDI/Jazz");

    CheckVolume();

    EXPECT_FALSE(gbVolumeOk);
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList { "Operation not permitted( modSonduvex.(Allgemein)_CheckVolume) The label of the volume mounted "
                      "at /media/u/MIDI cannot be read. The files of /media/u/MIDI/Jazz are catalogued with the "
                      "label of their volume, so it needs a label that can be read." });
}

TEST_F(VolumeCheckTest, BrowseDialogOpensTheScanWindowOnlyForALabelledFolder)
{
    int windows = 0;
    const auto showWindow = [&] { ++windows; };

    // No folder stands for a cancelled dialog. Each answer is queued just before the call that
    // uses it up.
    toolkit.answerFolder(std::nullopt);
    gsSearchPath = QStringLiteral("/before");
    BrowseDialog(showWindow);
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(gsSearchPath, QStringLiteral("/before")); // cancelled: nothing at all
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_TRUE(labels.queries().isEmpty());

    toolkit.answerFolder(QStringLiteral("/media/u/BLANK/Pop"));
    BrowseDialog(showWindow);
    EXPECT_EQ(windows, 0);
    // The folder chosen is not kept once its volume is refused, and the earlier "/before" does not
    // come back either.
    EXPECT_EQ(gsSearchPath, QString());
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "There's no volume on disk, you must label it before you scan or save new records" }));

    // The slash at the end is dropped before the path is stored in gsSearchPath.
    toolkit.answerFolder(QStringLiteral("/media/u/MIDI/Jazz/"));
    BrowseDialog(showWindow);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(gsSearchPath, QStringLiteral("/media/u/MIDI/Jazz"));
    EXPECT_EQ(gsDiskVolume, QStringLiteral("MIDI 1"));
    EXPECT_TRUE(gbVolumeOk);
    EXPECT_EQ(toolkit.folderTitles(), QStringList({ "", "", "" })); // no title text
}

TEST_F(VolumeCheckTest, BrowseDialogReportsAFailureWithItsOwnTag)
{
    toolkit.answerFolder(QStringLiteral("/media/u/MIDI/Jazz"));
    // The volume has a label, so CheckVolume passes and the error comes out of the callback that
    // opens the window. The tag therefore names BrowseDialog, and the explanation about labels is
    // absent.
    BrowseDialog([] { throw AppError(70, QStringLiteral("Permission denied")); });
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "Permission denied( modSonduvex.(Allgemein)_BrowseDialog)" }));
    EXPECT_EQ(toolkit.boxes().value(0).title, kAppTitle);
}

} // namespace
} // namespace sdx::scan
