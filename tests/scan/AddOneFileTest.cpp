/*
 * Checks the path by which one chosen file becomes a catalogue record: open dialog, label of the
 * file's volume, confirmation, storing, and refresh of the main window. AddOneFile gets its
 * answers from a scripted toolkit and its labels from a fake source, so each test queues the
 * answers first and then calls it. What happened is read from the recorded boxes, the records in
 * the catalogue and the calls the host noted. A run that stops at any of the tested steps must
 * leave both records and window untouched.
 */
#include "FakeMainHost.h"
#include "QtPrinters.h"
#include "ScanTestTree.h"

#include "platform/Globals.h"
#include "scan/AddOneFile.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::FakeMainHost;
using test::FakeVolumeLabels;
using test::ScanTestTree;
using test::ScriptedToolkit;
using test::TempCatalogue;

// The chosen files lie in a temporary folder that the fake label source treats as a
// mounted volume "SONGS" (its parent folder is an unlabelled one).
class AddOneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Globals such as gsSearchPath outlive a test, so they are reset before it and again in
        // TearDown.
        resetGlobals();
        tree.file(QStringLiteral("Jazz/take five.mid"));
        labels.addVolume(tree.root(), QStringLiteral("SONGS"));
    }
    void TearDown() override { resetGlobals(); }

    void choose(const QString& path) { toolkit.answerOpen({ 0, path }); }

    // Has to stay above host, which is built from its path; members are initialised in the order
    // of their declaration.
    TempCatalogue catalogue;
    ScanTestTree tree;
    ScriptedToolkit toolkit;
    FakeVolumeLabels labels;
    FakeMainHost host { catalogue.path() };
};

TEST_F(AddOneFileTest, TheChosenFileIsStoredWithTheLabelOfItsVolumeAndTheWindowRefreshed)
{
    const QString song = tree.path("Jazz/take five.mid");
    choose(song);
    toolkit.answerBox(answer::Yes);

    AddOneFile(host);

    ASSERT_EQ(toolkit.openRequests().size(), 1);
    EXPECT_EQ(toolkit.openRequests()[0].title, QStringLiteral("Sonduvex32 new record"));
    EXPECT_EQ(toolkit.openRequests()[0].filter, QStringLiteral("*.mid *.rmi|*.mid;*.rmi"));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Save new record?"));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::YesNo + mb::Question);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Add new record"));
    EXPECT_EQ(gsSearchPath, tree.root()); // the drive root: the volume's mount point
    EXPECT_EQ(host.records(), QStringList({ song + "|SONGS" }));
    // The order counts: the data is refreshed first, then the form is checked against it.
    EXPECT_EQ(host.calls, QStringList({ "p_RefreshData", "p_CheckDataForm" }));
}

TEST_F(AddOneFileTest, TheSameFileASecondTimeShowsTheGermanMessageAndStoresNothing)
{
    const QString song = tree.path("Jazz/take five.mid");
    // Both rounds are queued up front, and each call of AddOneFile takes one dialog answer and one
    // Yes. The German message is a third box that needs no queued answer.
    for (int i = 0; i < 2; ++i) {
        choose(song);
        toolkit.answerBox(answer::Yes);
    }

    AddOneFile(host);
    // Forgets the refresh of the first run, so that the empty list below speaks for the second run
    // alone.
    host.calls.clear();
    AddOneFile(host);

    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "Save new record?", "Save new record?",
            QString::fromUtf8("Dieses Musikstück ist bereits in der Datenbank vorhanden") }));
    EXPECT_EQ(toolkit.boxes().last().code, mb::OkOnly);
    EXPECT_EQ(toolkit.boxes().last().title, kAppTitle);
    EXPECT_EQ(host.records().size(), 1);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(AddOneFileTest, CancelNoLabelAndNoEachEndWithNothingStored)
{
    // From here on this source answers instead of the fixture's labels, until setVolumeLabels puts
    // those back.
    FakeVolumeLabels unlabelled; // the same files, now on a volume without a label
    unlabelled.addVolume(tree.root(), QString());

    toolkit.answerOpenCancel();
    AddOneFile(host);
    EXPECT_TRUE(toolkit.boxes().isEmpty());

    choose(tree.path("Jazz/take five.mid"));
    AddOneFile(host);
    // The warning is the sole box, so the label is checked before the question whether to save.
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "There's no volume on disk, you must label it before you scan or save new records" }));

    setVolumeLabels(&labels); // labelled again
    toolkit.clear();
    choose(tree.path("Jazz/take five.mid"));
    toolkit.answerBox(answer::No);
    AddOneFile(host);
    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "Save new record?" }));

    EXPECT_TRUE(host.records().isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    // Proves that the last run really reached the question and took the No, instead of stopping
    // earlier.
    EXPECT_TRUE(toolkit.allAnswersUsed());
}

TEST_F(AddOneFileTest, AFailingDriveRootLookUpShowsTheErrorNumberAndText)
{
    // The number and the text of the error are joined by a space in the box: 71 and the text give
    // "71 No medium found".
    labels.failWith(AppError(71, QStringLiteral("No medium found")));
    choose(tree.path("Jazz/take five.mid"));

    AddOneFile(host);

    EXPECT_EQ(toolkit.boxTexts(), QStringList({ "71 No medium found" }));
    EXPECT_TRUE(host.records().isEmpty());
}

} // namespace
} // namespace sdx::scan
