/*
 * Drives the text boxes of a record page with synthetic key events and focus changes, to see that
 * the field checks are connected to them. A key is checked when pressed: a refused one leaves the
 * text alone and adds a beep. The value is checked when a box the user has changed loses the
 * focus: a bad one opens a message box and brings the focus back. The toolkit records beeps and
 * message boxes and takes the queued answers.
 */
#include "RecordPageFixture.h"

#include "support/GuiWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

namespace sdx::records::test {
namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The checks on the record page's text boxes, with the regional settings switched
// through the default locale.
class FieldCheckWiringTest : public RecordPageFixture
{
protected:
    void SetUp() override
    {
        RecordPageFixture::SetUp();
        m_previousLocale = QLocale();
        QLocale::setDefault(kGerman);
        catalogue.addRecord(
            { { QStringLiteral("Title"), QStringLiteral("Lonely Night") }, { QStringLiteral("Tempo"), 120 } });
        openPage();
        page->activateWindow();
        // Qt has a focus widget only while a window of the application is active, so the focus
        // checks would fail if the test went on earlier. A failed ASSERT in SetUp() keeps the test
        // body from running.
        ASSERT_TRUE(sdx::test::waitUntil([&] { return page->isActiveWindow(); }));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process; without this, German would stay in
        // force for the tests that run next.
        QLocale::setDefault(m_previousLocale);
        RecordPageFixture::TearDown();
    }

    static void key(QWidget* box, int qtKey, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        // sendEvent() runs the handlers before it returns and needs no focus on the box, so text
        // and beeps can be compared right away.
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
        QApplication::sendEvent(box, &release);
    }
    static void type(QWidget* box, const QString& text)
    {
        for (const QChar c : text)
            key(box, 0, QString(c));
    }
    // Focus into the box, type, and leave it for the title box.
    void typeAndLeave(int index, const QString& text)
    {
        QLineEdit* box = page->txtFields(index);
        box->setFocus();
        type(box, text);
        page->txtFields(0)->setFocus();
    }
    bool focusReturnsTo(int index)
    {
        return sdx::test::waitUntil([&] { return QApplication::focusWidget() == page->txtFields(index); });
    }

    QLocale m_previousLocale;
};

TEST_F(FieldCheckWiringTest, KeysAreFilteredByTheFieldTypeOfTheExample)
{
    click(RecordCommand::SearchEnter);
    QLineEdit* tempo = page->txtFields(11);
    // Beeps are counted over the whole test: one for the a, two for the blank and comma, and one
    // for the slash in the date box make four. Backspace passes the filter without a beep.
    type(tempo, QStringLiteral("12a"));
    EXPECT_EQ(tempo->text(), QStringLiteral("12"));
    EXPECT_EQ(toolkit.beeps(), 1);
    key(tempo, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(tempo->text(), QStringLiteral("1"));
    type(tempo, QStringLiteral(" ,"));
    EXPECT_EQ(tempo->text(), QStringLiteral("1"));
    EXPECT_EQ(toolkit.beeps(), 3);

    QLineEdit* size = page->txtFields(9);
    type(size, QStringLiteral("-5"));
    EXPECT_EQ(size->text(), QStringLiteral("-5"));

    QLineEdit* date = page->txtFields(10);
    type(date, QStringLiteral("12.07.97 14:33"));
    EXPECT_EQ(date->text(), QStringLiteral("12.07.97 14:33"));
    type(date, QStringLiteral("/"));
    EXPECT_EQ(date->text(), QStringLiteral("12.07.97 14:33"));
    EXPECT_EQ(toolkit.beeps(), 4);

    // text fields take every key
    QLineEdit* title = page->txtFields(0);
    type(title, QString::fromUtf8("a-ä/ "));
    EXPECT_EQ(title->text(), QString::fromUtf8("a-ä/ "));
    EXPECT_EQ(toolkit.beeps(), 4);
}

TEST_F(FieldCheckWiringTest, SeparatorsFollowTheRegionalSettingsAtEveryKeystroke)
{
    click(RecordCommand::SearchEnter);
    QLineEdit* date = page->txtFields(10);
    type(date, QStringLiteral("1."));
    EXPECT_EQ(date->text(), QStringLiteral("1."));
    QLocale::setDefault(kEnglish);
    // The box already holds 1. from the German setting. Under English the new point is refused and
    // the slash accepted, which gives 1./ and one beep.
    type(date, QStringLiteral("./"));
    EXPECT_EQ(date->text(), QStringLiteral("1./"));
    EXPECT_EQ(toolkit.beeps(), 1);
}

TEST_F(FieldCheckWiringTest, LeavingAChangedBoxWithABadValueSaysSoAndReturns)
{
    click(RecordCommand::SearchEnter);
    struct Case
    {
        int box;
        const char* typed;
        const char* message;
    };
    // These texts pass the key filter and fail only as a whole: 31 February does not exist, a lone
    // minus is no number, 32768 is one above the limit of Tempo, and -2147483648 is one below the
    // limit of the file size.
    const Case cases[] = {
        { 10, "31.02.97", "Geben Sie bitte ein gültiges Datum ein!" },
        { 11, "-", "Geben Sie bitte eine Zahl ein!" },
        { 11, "32768", "Die eingegebene Zahl ist ungültig! Die Zahl muss zwischen -32768 und 32767 liegen." },
        { 9, "-2147483648",
            "Die eingegebene Zahl ist ungültig! Die Zahl muss zwischen -2147483647 und 2147483647 liegen." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        toolkit.clear();
        page->txtFields(c.box)->clear();
        // The answer is queued first, because the message box opens while typeAndLeave() is still
        // moving the focus.
        toolkit.answerBox(answer::Ok);
        typeAndLeave(c.box, QString::fromLatin1(c.typed));
        ASSERT_EQ(toolkit.boxes().size(), 1);
        EXPECT_EQ(toolkit.boxes()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32 Wrong character"));
        EXPECT_EQ(toolkit.boxes()[0].code, 48);
        EXPECT_TRUE(focusReturnsTo(c.box));
        // The next case takes the focus out of this box and expects exactly one message, so the
        // bad text must be gone by then.
        page->txtFields(c.box)->setText(QString()); // not the user's change: no check
    }
}

TEST_F(FieldCheckWiringTest, GoodUnchangedOrEmptiedBoxesSayNothing)
{
    // browse: the stored tempo is shown, not changed by the user
    page->txtFields(11)->setFocus();
    page->txtFields(0)->setFocus();
    // a text put there by the program is not the user's change
    click(RecordCommand::SearchEnter);
    page->txtFields(10)->setText(QStringLiteral("31.02.97"));
    page->txtFields(10)->setFocus();
    page->txtFields(0)->setFocus();
    // emptied by the user
    typeAndLeave(11, QStringLiteral("5"));
    page->txtFields(11)->setFocus();
    key(page->txtFields(11), Qt::Key_Backspace, QStringLiteral("\b"));
    page->txtFields(0)->setFocus();
    EXPECT_TRUE(page->txtFields(11)->text().isEmpty());
    // good values
    typeAndLeave(10, QStringLiteral("12.07.97 14:33"));
    page->txtFields(11)->clear();
    // -32768 is the lowest value allowed for Tempo. The lone minus on the next line is fine
    // because Author is a text field.
    typeAndLeave(11, QStringLiteral("-32768"));
    typeAndLeave(2, QStringLiteral("-"));
    EXPECT_TRUE(toolkit.boxes().isEmpty()) << toolkit.boxTexts().join(u'|').toStdString();
}

TEST_F(FieldCheckWiringTest, EnteringABoxSelectsItsWholeText)
{
    // setFocus() without a reason does not make a QLineEdit select its text by itself, so the
    // selection comes from the page.
    page->txtFields(0)->setFocus();
    ASSERT_TRUE(page->txtFields(0)->hasFocus());
    EXPECT_EQ(page->txtFields(0)->selectedText(), QStringLiteral("Lonely Night"));
    page->txtFields(11)->setFocus();
    EXPECT_EQ(page->txtFields(11)->selectedText(), QStringLiteral("120"));
}

TEST_F(FieldCheckWiringTest, AFieldTheSetDoesNotKnowIsReportedForTheKeyPress)
{
    click(RecordCommand::SearchEnter);
    QLineEdit* title = page->txtFields(0);
    // The tag names the field in find mode, so a name the set does not have makes the lookup fail
    // during the key press. It is put back before the checks.
    title->setProperty("tag", QStringLiteral("Nope"));
    toolkit.answerBox(answer::Ignore);
    type(title, QStringLiteral("x"));
    title->setProperty("tag", QStringLiteral("Title"));
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_TRUE(toolkit.boxes()[0].text.startsWith(kOopsText + QStringLiteral("\n\r\n\r")));
    EXPECT_EQ(toolkit.boxes()[0].code, mb::AbortRetryIgnore + mb::Exclamation);
    EXPECT_EQ(lastErrSource(), QStringLiteral("txtFields_KeyPress"));
    EXPECT_EQ(title->text(), QStringLiteral("x")); // the key was not refused
}

} // namespace
} // namespace sdx::records::test
