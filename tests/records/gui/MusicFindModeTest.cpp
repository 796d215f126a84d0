#include "RecordPageFixture.h"

#include "catalogue/MusicTable.h"
#include "records/ui/FindMode.h"
#include "records/ui/MusicExampleFields.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace sdx::records::test {
namespace {

using sdx::test::waitUntil;

music::MusicDetails playing(std::initializer_list<std::uint8_t> programs, std::uint32_t lyrics)
{
    music::MusicDetails details;
    int number = 1;
    for (const std::uint8_t program : programs) {
        music::ChannelMusic channel;
        channel.channel = number++;
        channel.programs = { { program, 0, 0 } };
        channel.notes = 100;
        details.channels.push_back(channel);
        details.notes += 100;
    }
    details.lyrics = lyrics;
    return details;
}

// Find mode's music examples on the record page, through the real find state: the
// examples typed with keys into the focused box, the boxes answered from the script.
class MusicFindModeTest : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        for (const char* title : { "Organ Hymn", "Organ Karaoke", "Piano Karaoke", "Unread" })
            catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
        const std::shared_ptr<catalogue::Database> db = catalogue.open();
        catalogue::storeMusic(*db, 1, playing({ 19 }, 0)); // Church Organ
        catalogue::storeMusic(*db, 2, playing({ 16, 33 }, 12)); // Drawbar Organ, Electric Bass
        catalogue::storeMusic(*db, 3, playing({ 0 }, 30)); // Acoustic Grand Piano
        db->close();
    }

    MusicExampleFields& fields() { return *page->findMode().musicExamples(); }

    void enterFindMode()
    {
        openPage();
        QApplication::setActiveWindow(page.get());
        ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == page.get(); }, 2000));
        click(RecordCommand::SearchEnter);
    }

    // The access key of a label moves the focus to its box; the keys go to the box
    // that has the focus then.
    void typeAt(Qt::Key accessKey, QWidget* expected, const QString& text)
    {
        QTest::keyClick(page.get(), accessKey, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([expected] { return QApplication::focusWidget() == expected; }, 1000))
            << expected->objectName().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    // Keys typed into a box of the record page.
    static void type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }

    QStringList shownTitles()
    {
        QStringList out;
        catalogue::Recordset& set = rs();
        if (set.bof() && set.eof())
            return out;
        for (set.moveFirst(); !set.eof(); set.moveNext())
            out << set.value(QStringLiteral("Title")).toString();
        return out;
    }

    const QString kUnreadNote
        = QStringLiteral("1 record has no music details yet; the music examples could not find them.");
};

TEST_F(MusicFindModeTest, TheRowShowsOnlyInFindModeAndStartsEmptyEachTime)
{
    openPage();
    EXPECT_FALSE(fields().isVisible());
    click(RecordCommand::SearchEnter);
    ASSERT_TRUE(fields().isVisible());
    EXPECT_TRUE(fields().isEnabled());
    EXPECT_TRUE(fields().empty());
    EXPECT_EQ(fields().chkDrums()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(sdx::test::clippedTexts(page.get()), QStringList());
    // Every box says what it is: a label tied to it or a name of its own.
    for (QLabel* label : fields().findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();

    fields().txtNotes()->setText(QStringLiteral("5"));
    click(RecordCommand::SearchExit);
    EXPECT_FALSE(fields().isVisible());
    click(RecordCommand::SearchEnter);
    EXPECT_TRUE(fields().empty());
}

TEST_F(MusicFindModeTest, AnInstrumentTypedFindsTheRecordsThatPlayItAndSaysWhatWasNotSearched)
{
    enterFindMode();
    EXPECT_FALSE(enabled(RecordCommand::Search));
    typeAt(Qt::Key_I, fields().txtInstrument(), QStringLiteral("*organ*"));
    EXPECT_TRUE(enabled(RecordCommand::Search)); // a music example makes the find runnable
    toolkit.answerBox(answer::Ok);
    click(RecordCommand::Search);

    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, kUnreadNote);
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Find"));
    EXPECT_EQ(toolkit.boxes()[0].icon(), mb::Information);
    EXPECT_TRUE(page->findMode().lastCondition().contains(QStringLiteral("[Music.Program] = 19")));
    EXPECT_EQ(caption(), QStringLiteral("2 Records found"));
    EXPECT_EQ(shownTitles(), (QStringList { "Organ Hymn", "Organ Karaoke" }));
    // The examples that found the set stay in view, not to be changed in the found state.
    EXPECT_TRUE(fields().isVisible());
    EXPECT_FALSE(fields().isEnabled());
    EXPECT_EQ(fields().txtInstrument()->text(), QStringLiteral("*organ*"));
}

TEST_F(MusicFindModeTest, MusicExamplesAndThePagesExamplesMustAllHold)
{
    enterFindMode();
    type(page->txtFields(0), QStringLiteral("organ"));
    // Karaoke: greyed, then ticked by the space key on the focused box.
    QTest::keyClick(page.get(), Qt::Key_K, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([this] { return QApplication::focusWidget() == fields().chkKaraoke(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(fields().chkKaraoke()->checkState(), Qt::Checked);
    toolkit.answerBox(answer::Ok);
    click(RecordCommand::Search);
    EXPECT_EQ(caption(), QStringLiteral("1 Record found"));
    EXPECT_EQ(shownTitles(), QStringList { "Organ Karaoke" });
    EXPECT_TRUE(page->findMode().lastCondition().startsWith(QStringLiteral("[Title] like 'organ*' And ")));

    // A find without music examples asks nothing about the details.
    click(RecordCommand::SearchExit);
    click(RecordCommand::SearchEnter);
    type(page->txtFields(0), QStringLiteral("Unread"));
    click(RecordCommand::Search);
    EXPECT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(shownTitles(), QStringList { "Unread" });
}

TEST_F(MusicFindModeTest, AnExampleTheFieldCannotTakeIsReportedNamingTheFieldAndFindsNothing)
{
    enterFindMode();
    typeAt(Qt::Key_T, fields().txtNotes(), QStringLiteral("many"));
    toolkit.answerBox(answer::Ignore);
    click(RecordCommand::Search);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text,
        QStringLiteral("Fehler beim Suchen\n\r\n\rNotes=many: Notes takes a whole number from 0, not \"many\""));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::AbortRetryIgnore + mb::Exclamation);
    // The set stays the whole catalogue; find mode goes on.
    EXPECT_EQ(shownTitles().size(), 4);
    EXPECT_TRUE(gbFindMode);
}

} // namespace
} // namespace sdx::records::test
