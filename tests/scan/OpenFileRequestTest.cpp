/*
 * Sends file paths to OpenFileInCatalogue and checks what is shown, asked and stored. A catalogued
 * file is shown directly, another is offered for saving first, and one that can't be taken gets a
 * message and leaves the catalogue alone. The host notes its calls in a list, the toolkit gives
 * queued answers and collects the message boxes, and the volume label is part of the condition by
 * which a file is found.
 */
#include "FakeMainHost.h"
#include "ScanTestTree.h"

#include "platform/Globals.h"
#include "scan/OpenFileRequest.h"
#include "support/FakeVolumeLabels.h"
#include "support/ScriptedToolkit.h"
#include "support/TempCatalogue.h"

#include <gtest/gtest.h>

namespace sdx::scan {
namespace {

using test::ScanTestTree;
using test::ScriptedToolkit;

// The main window as the request sees it, noting what it was asked to show.
class ShowingHost : public test::FakeMainHost
{
public:
    using FakeMainHost::FakeMainHost;
    // Writes the condition and the order into the shared call list, so its place among the base
    // class's calls can be checked too.
    void showFoundRecords(const QString& condition, const QString& order) override
    {
        calls << QStringLiteral("showFoundRecords(%1; %2)").arg(condition, order);
    }
};

class OpenFileRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGlobals();
        tree.file(QStringLiteral("Jazz/take five.mid"));
        tree.file(QStringLiteral("Jazz/Don't stop.MID"));
        labels.addVolume(tree.root(), QStringLiteral("SONGS"));
    }
    void TearDown() override { resetGlobals(); }

    // Builds the expected call with fileKeyCondition itself. An error in that function would
    // therefore not show in a comparison with this text, so the doubled quote is checked
    // separately against a literal.
    QString shown(const QString& path) const
    {
        return QStringLiteral("showFoundRecords(%1; LongName)").arg(fileKeyCondition(path, QStringLiteral("SONGS")));
    }

    test::TempCatalogue catalogue;
    ScanTestTree tree;
    ScriptedToolkit toolkit;
    test::FakeVolumeLabels labels;
    ShowingHost host { catalogue.path() };
};

TEST_F(OpenFileRequestTest, ACataloguedFileIsShownAsTheOneFoundRecordWithoutAQuestion)
{
    const QString song = tree.path("Jazz/Don't stop.MID");
    // One answer is queued for two requests: only the first may ask.
    toolkit.answerBox(answer::Yes);
    OpenFileInCatalogue(host, song); // catalogued by this first request
    // Drops the calls made while adding, so that the list afterwards holds those of the second
    // request alone. The boxes are not cleared, which is why their number stays at 1 below.
    host.calls.clear();
    ASSERT_EQ(toolkit.boxes().size(), 1);

    OpenFileInCatalogue(host, song);
    EXPECT_EQ(toolkit.boxes().size(), 1); // no question the second time
    EXPECT_EQ(host.calls, QStringList({ shown(song) }));
    EXPECT_EQ(host.records().size(), 1);
    // The quote of the name is doubled, so the condition names exactly this file.
    EXPECT_TRUE(shown(song).contains(QStringLiteral("Don''t stop.MID")));
}

TEST_F(OpenFileRequestTest, AnotherFileIsOfferedAndShownOnceAdded)
{
    const QString song = tree.path("Jazz/take five.mid");
    toolkit.answerBox(answer::Yes);
    OpenFileInCatalogue(host, song);
    ASSERT_EQ(toolkit.boxTexts(), QStringList({ "Save new record?" }));
    EXPECT_EQ(host.records(), QStringList({ song + "|SONGS" }));
    // The order counts: the data is refreshed and the form checked before the new record is shown.
    EXPECT_EQ(host.calls, QStringList({ "p_RefreshData", "p_CheckDataForm", shown(song) }));

    // No: nothing stored and nothing shown.
    tree.file(QStringLiteral("Pop/other.mid"));
    const QString other = tree.path("Pop/other.mid");
    // The refusal follows a successful addition in the same catalogue, so the record count must
    // stay at 1 rather than be 0.
    toolkit.answerBox(answer::No);
    host.calls.clear();
    OpenFileInCatalogue(host, other);
    EXPECT_EQ(host.records().size(), 1);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(OpenFileRequestTest, WhatCannotBeShownIsSaidAndNothingChanges)
{
    tree.file(QStringLiteral("Jazz/notes.txt"));
    const QString notMidi = tree.path("Jazz/notes.txt");
    const QString gone = tree.path("Jazz/gone.mid");
    // The first path exists but has the wrong ending, the second has a matching ending but no
    // file.
    for (const QString& path : { notMidi, gone }) {
        OpenFileInCatalogue(host, path);
    }
    // This file exists and could be added, so the busy flag is the only reason left for turning it
    // down. It is cleared right after the call.
    gbBusy = true;
    OpenFileInCatalogue(host, tree.path("Jazz/take five.mid"));
    gbBusy = false;
    // Fatal, because the boxes are read by index below. One box for each request also shows that
    // no question about saving was asked.
    ASSERT_EQ(toolkit.boxes().size(), 3);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(QStringLiteral("The file ") + notMidi));
    EXPECT_TRUE(toolkit.boxes()[1].text.startsWith(QStringLiteral("The file ") + gone));
    EXPECT_TRUE(toolkit.boxes()[2].text.endsWith(QStringLiteral("once the scan, update or compare window is closed.")));
    for (const auto& box : toolkit.boxes())
        EXPECT_EQ(box.title, kOpenFileTitle);
    EXPECT_TRUE(host.records().isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(OpenFileRequestTest, AFileOnAVolumeWithoutALabelGetsTheVolumeWarningOnly)
{
    // Gives the same root an empty label for the length of this test, in place of the fixture's
    // SONGS.
    test::FakeVolumeLabels unlabelled;
    unlabelled.addVolume(tree.root(), QString());
    OpenFileInCatalogue(host, tree.path("Jazz/take five.mid"));
    // The warning is the only box: the request ends before the question about saving, for which no
    // answer is queued.
    EXPECT_EQ(toolkit.boxTexts(),
        QStringList({ "There's no volume on disk, you must label it before you scan or save new records" }));
    EXPECT_TRUE(host.records().isEmpty());
}

} // namespace
} // namespace sdx::scan
