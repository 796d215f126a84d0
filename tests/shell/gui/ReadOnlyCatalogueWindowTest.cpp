#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/ReadOnlyUser.h"

#include "records/ui/NavigationBar.h"
#include "records/ui/RecordPage.h"
#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;

std::string lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

// The main window over a catalogue the user may only read (a CD catalogue): it opens
// for browsing and finding, and every command that would change it is unavailable.
class ReadOnlyCatalogueWindowTest : public GuiMainWindowFixture
{
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        m_reader = readerUser();
        if (!m_reader.available)
            GTEST_SKIP() << m_reader.whyNot.toStdString();
        for (const char* title : { "Allemande", "Bolero", "Courante" })
            catalogue.addRecord({ { QStringLiteral("Title"), QString::fromLatin1(title) } });
        ASSERT_TRUE(setMode(catalogue.path(), 0444));
        // Root reads as "nobody", who may not write the folder anyway; another user
        // needs a folder it may not write.
        ASSERT_TRUE(setMode(catalogue.folder(), m_reader.dropsRoot ? 0755 : 0555));
    }
    void TearDown() override
    {
        GuiMainWindowFixture::TearDown();
        m_acting.reset();
        setMode(catalogue.folder(), 0755);
    }
    void actAsReader()
    {
        m_acting = std::make_unique<ActingAsReader>(m_reader);
        ASSERT_FALSE(m_acting->failed());
    }
    records::RecordPage& page() { return window().recordPage(); }

    ReaderUser m_reader;
    std::unique_ptr<ActingAsReader> m_acting;
};

TEST_F(ReadOnlyCatalogueWindowTest, BrowsesAndFindsWithEveryChangeUnavailable)
{
    const QStringList before = folderListing(catalogue.folder());
    actAsReader();
    shell::frmtabData& w = openMainWindow();
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxes().first().text.toStdString();
    EXPECT_EQ(page().navigationCaption().toStdString(), " Record: 1 of 3");
    EXPECT_EQ(page().txtFields(0)->text().toStdString(), "Allemande");
    page().navigationBar()->moveNext();
    EXPECT_EQ(page().txtFields(0)->text().toStdString(), "Bolero");

    // No edit, new record or scan: the catalogue cannot take them.
    for (RecordCommand c : { RecordCommand::Edit, RecordCommand::Update, RecordCommand::Delete })
        EXPECT_FALSE(page().action(c)->isEnabled()) << static_cast<int>(c);
    EXPECT_FALSE(clickMenuItem(201));
    EXPECT_FALSE(clickMenuItem(202));

    ASSERT_TRUE(clickMenuItem(211));
    QLineEdit* title = page().txtFields(0);
    title->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }, 1000));
    QTest::keyClicks(title, QStringLiteral("Co"));
    ASSERT_TRUE(clickMenuItem(212));
    EXPECT_EQ(page().navigationCaption().toStdString(), "1 Record found");
    EXPECT_EQ(page().txtFields(0)->text().toStdString(), "Courante");
    EXPECT_FALSE(clickMenuItem(214)) << "the found records cannot be deleted";
    EXPECT_FALSE(page().action(RecordCommand::Edit)->isEnabled());

    EXPECT_EQ(w.windowTitle().toStdString(), "Sonduvex32 FindMode");
    EXPECT_EQ(lines(folderListing(catalogue.folder())), lines(before));
}

// Commands that change the catalogue without a record edit report the refusal.
TEST_F(ReadOnlyCatalogueWindowTest, CommandsThatWouldChangeItSayItIsReadOnly)
{
    const QStringList before = folderListing(catalogue.folder());
    actAsReader();
    openMainWindow();
    ASSERT_TRUE(loaded());
    const QString refusal = QStringLiteral("The catalogue %1 is read-only.").arg(catalogue.path());
    const struct
    {
        int item;
        QList<int> choices;
        QList<int> answers;
    } commands[] = {
        { 405, {}, { answer::Ok } }, // repair and compact
        { 216, { 0 }, { answer::No, answer::Ok } }, // find duplicates by bytes, without reading files
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.item);
        toolkit.clear();
        for (int c : command.choices)
            toolkit.answerChoice(c);
        for (int a : command.answers)
            toolkit.answerBox(a);
        ASSERT_TRUE(clickMenuItem(command.item));
        ASSERT_FALSE(toolkit.boxes().isEmpty());
        EXPECT_TRUE(toolkit.boxes().last().text.startsWith(refusal)) << toolkit.boxes().last().text.toStdString();
    }
    EXPECT_EQ(page().navigationCaption().toStdString(), " Record: 1 of 3");
    EXPECT_EQ(lines(folderListing(catalogue.folder())), lines(before));
}

} // namespace
} // namespace sdx::test
