/*
 * The configuration window is tested by itself, against settings held in memory and dialogs
 * answered from a script. It reads the settings when it is built, so stored values have to be in
 * place before that. From then on a chosen option, a keystroke or a picked file goes to the
 * settings at once; there is no saving step, and closing writes nothing. Slots count from 0 in the
 * calls but from 1 in the stored names, so optSeq(2) belongs to "Sequencer3".
 */
#include "external/ui/frmConfig.h"

#include "platform/ErrorNumbers.h"
#include "platform/Settings.h"
#include "support/MemorySettings.h"
#include "support/ScriptedToolkit.h"
#include "support/TextFitCheck.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace sdx::external {
namespace {

class frmConfigTest : public ::testing::Test
{
protected:
    // Types into the box as the keyboard does: focus, then keys to the focus widget.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        // The keys go to whichever widget has the focus, not to the box directly, so the window
        // has to be shown first. The events are processed in between to let the focus change take
        // effect.
        box->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    // The windows are built without arguments, so the toolkit and the settings reach them by being
    // in existence. As members of the fixture they outlive the windows, which are local to each
    // test.
    test::ScriptedToolkit toolkit;
    test::MemorySettings settings;
};

TEST_F(frmConfigTest, LoadingFillsTheBoxesAndChoosesTheNamedOption)
{
    settings.setValue(key::Sequencer2, QStringLiteral("/usr/bin/rosegarden"));
    settings.setValue(key::Mixer, QStringLiteral("/usr/bin/pavucontrol"));
    settings.setValue(key::Viewer, QStringLiteral("/usr/bin/mousepad"));
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer2"));
    // Built only after the values are stored, since loading happens here.
    frmConfig window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sonduvex32 Config"));
    EXPECT_EQ(window.txtSequenzer(1)->text(), QStringLiteral("/usr/bin/rosegarden"));
    EXPECT_TRUE(window.txtSequenzer(0)->text().isEmpty());
    EXPECT_EQ(window.txtMixer()->text(), QStringLiteral("/usr/bin/pavucontrol"));
    EXPECT_EQ(window.txtViewer()->text(), QStringLiteral("/usr/bin/mousepad"));
    // "Sequencer2" is index 1, so the second option is chosen and the other three are not.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window.optSeq(i)->isChecked(), i == 1) << i;
    EXPECT_EQ(window.btnOKextProg()->text(), QStringLiteral("&Back"));
    EXPECT_EQ(window.cmdConfigSeq(3)->objectName(), QStringLiteral("cmdConfigSeq4"));
}

TEST_F(frmConfigTest, ASettingsStoreThatCannotBeWrittenIsReportedAndTheWindowGoesOn)
{
    frmConfig window;
    window.show();
    // Switched on after the window is built, so that loading is done and only the writes of the
    // following steps fail.
    settings.failWrites = true;
    toolkit.answerBox(answer::Ok);
    QTest::mouseClick(window.optSeq(1), Qt::LeftButton);
    ASSERT_EQ(toolkit.boxes().size(), 1);
    EXPECT_EQ(toolkit.boxes()[0].text, QStringLiteral("Permission denied( frmConfig.optSeq_Click)"));
    EXPECT_EQ(toolkit.boxes()[0].title, QStringLiteral("Sonduvex32"));
    toolkit.answerBox(answer::Ok);
    // A single character, because each keystroke is a write of its own and would bring up a box of
    // its own.
    typeInto(window.txtMixer(), QStringLiteral("x"));
    ASSERT_EQ(toolkit.boxes().size(), 2);
    EXPECT_EQ(toolkit.boxes()[1].text,
        QStringLiteral("Permission denied( frmConfig.%1_Change)").arg(window.txtMixer()->objectName()));
    // The typed text stays in the box although it could not be stored.
    EXPECT_EQ(window.txtMixer()->text(), QStringLiteral("x"));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(frmConfigTest, AnActiveValueThatNamesNoSlotChoosesNoOption)
{
    // An empty name, one with a small first letter, and one past the four slots: the name has to
    // match exactly, case included, and end in 1 to 4.
    for (const QString& value : { QString(), QStringLiteral("sequencer1"), QStringLiteral("Sequencer5") }) {
        SCOPED_TRACE(value.toStdString());
        settings.setValue(key::ActiveSequencer, value);
        frmConfig window;
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(window.optSeq(i)->isChecked()) << i;
    }
}

TEST_F(frmConfigTest, ChoosingAnOptionStoresItsSlotName)
{
    frmConfig window;
    window.show();
    // Index 2 is stored as "Sequencer3", index 0 below as "Sequencer1".
    QTest::mouseClick(window.optSeq(2), Qt::LeftButton);
    EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer3"));
    QTest::mouseClick(window.optSeq(0), Qt::LeftButton);
    EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer1"));
    EXPECT_TRUE(window.optSeq(0)->isChecked());
    EXPECT_FALSE(window.optSeq(2)->isChecked());
    // Clicking the chosen option again keeps it chosen.
    QTest::mouseClick(window.optSeq(0), Qt::LeftButton);
    EXPECT_TRUE(window.optSeq(0)->isChecked());
    window.optSeq_Click(4); // outside the group: nothing
    // Index 4 is one past the last option. It must not be stored as "Sequencer5", so the earlier
    // choice stands.
    EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer1"));
}

TEST_F(frmConfigTest, AnOptionChosenByAnAssistiveToolIsStoredAndTheOnlyOneChosen)
{
    // An option is already chosen at the start, so each pass also shows that the one chosen before
    // is cleared.
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer1"));
    frmConfig window;
    window.show();
    for (const int slot : { 2, 3 }) {
        // Choosing through this interface sends no mouse event. A window that stored the slot only
        // on mouse clicks would fail here.
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(window.optSeq(slot));
        ASSERT_NE(option, nullptr);
        ASSERT_NE(option->actionInterface(), nullptr);
        const QStringList actions = option->actionInterface()->actionNames();
        // A radio button offers "press" or "toggle" (Qt versions differ); either chooses.
        const QString action = actions.contains(QAccessibleActionInterface::toggleAction())
            ? QAccessibleActionInterface::toggleAction()
            : QAccessibleActionInterface::pressAction();
        option->actionInterface()->doAction(action);
        QApplication::processEvents();
        EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer%1").arg(slot + 1));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(window.optSeq(i)->isChecked(), i == slot) << i;
    }
}

// The designed size is too small for the sequencer rows at a present-day font: the
// window grows instead of cutting them.
TEST_F(frmConfigTest, EveryRowFitsAndTheDesignedSizeIsTheLeast)
{
    frmConfig window;
    window.show();
    // Lets the layout settle, as sizes read before that may not be final.
    QApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumWidth());
    EXPECT_GE(window.height(), window.minimumHeight());
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Hidden widgets have no size that matters, and a widget without a valid hint, such as a
        // plain container with no layout, gives nothing to compare with.
        if (!child->isVisible() || !child->minimumSizeHint().isValid())
            continue;
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_GE(child->height(), child->minimumSizeHint().height());
        // A line edit scrolls its text and may be narrower than its hint, so only its height is
        // checked.
        if (!qobject_cast<QLineEdit*>(child)) {
            EXPECT_GE(child->width(), child->minimumSizeHint().width());
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(window.optSeq(i)->text(), QString::number(i + 1));
}

TEST_F(frmConfigTest, NoTextIsCut)
{
    frmConfig window;
    window.show();
    QApplication::processEvents();
    // Compared as a list, so a failure names the texts that are cut.
    EXPECT_EQ(test::clippedTexts(&window), QStringList());
}

TEST_F(frmConfigTest, EveryKeystrokeIsStoredAndClearingABoxStoresEmpty)
{
    settings.setValue(key::Mixer, QStringLiteral("/usr/bin/mix"));
    frmConfig window;
    window.show();
    // Without an active window there may be no focus widget to receive the keys.
    QApplication::setActiveWindow(&window);
    // Setting the focus from code selects nothing, so the keys are added at the end:
    // "/usr/bin/mix" and "er" give "/usr/bin/mixer".
    typeInto(window.txtMixer(), QStringLiteral("er"));
    EXPECT_EQ(settings.value(key::Mixer, {}), QStringLiteral("/usr/bin/mixer"));
    // The focus is still in the mixer box: select all, then delete.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_TRUE(settings.contains(key::Mixer));
    // The fallback tells a stored empty text from a missing entry, which would give "default"
    // here.
    EXPECT_EQ(settings.value(key::Mixer, QStringLiteral("default")), QString());
    typeInto(window.txtSequenzer(3), QStringLiteral("/x"));
    EXPECT_EQ(settings.value(key::Sequencer4, {}), QStringLiteral("/x"));
}

TEST_F(frmConfigTest, PickingAFileForASlotStoresItAndTheActiveNameOnlyForTheChosenSlot)
{
    settings.setValue(key::ActiveSequencer, QStringLiteral("Sequencer1"));
    frmConfig window;
    window.show();
    // The 0 is the dialog's error number, meaning none. The path has a blank in it and must be
    // stored as it is, without quotes.
    toolkit.answerOpen({ 0, QStringLiteral("/opt/seq four/seq") });
    QTest::mouseClick(window.cmdConfigSeq(3), Qt::LeftButton);
    EXPECT_EQ(settings.value(key::Sequencer4, {}), QStringLiteral("/opt/seq four/seq"));
    EXPECT_EQ(window.txtSequenzer(3)->text(), QStringLiteral("/opt/seq four/seq"));
    // Slot 4 got a program but is not the chosen one, so the active name stays with slot 1.
    EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer1"));
    EXPECT_EQ(window.pickedPath(), QStringLiteral("/opt/seq four/seq"));

    toolkit.answerOpen({ 0, QStringLiteral("/usr/bin/seq1") });
    QTest::mouseClick(window.cmdConfigSeq(0), Qt::LeftButton);
    EXPECT_EQ(settings.value(key::Sequencer1, {}), QStringLiteral("/usr/bin/seq1"));
    EXPECT_EQ(settings.value(key::ActiveSequencer, {}), QStringLiteral("Sequencer1"));

    ASSERT_EQ(toolkit.openRequests().size(), 2);
    const FileDialogRequest& request = toolkit.openRequests()[0];
    EXPECT_EQ(request.title, QStringLiteral("Sonduvex Select Exe-File"));
    EXPECT_TRUE(request.executablesOnly);
    EXPECT_TRUE(request.mustExist);
    EXPECT_TRUE(toolkit.boxes().isEmpty());
}

TEST_F(frmConfigTest, ACancelledDialogShowsNothingAndChangesNothing)
{
    settings.setValue(key::Viewer, QStringLiteral("/usr/bin/less"));
    frmConfig window;
    window.show();
    // One button whose setting has a value and two whose settings are empty: a cancelled dialog
    // must neither wipe the first nor fill the others.
    for (QPushButton* button : { window.cmdConfigViewer(), window.cmdConfigMixer(), window.cmdConfigSeq(1) }) {
        toolkit.answerOpenCancel();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(toolkit.boxes().isEmpty());
    EXPECT_EQ(settings.value(key::Viewer, {}), QStringLiteral("/usr/bin/less"));
    EXPECT_EQ(window.txtViewer()->text(), QStringLiteral("/usr/bin/less"));
    EXPECT_TRUE(settings.value(key::Mixer, {}).isEmpty());
    EXPECT_TRUE(window.pickedPath().isEmpty());
}

TEST_F(frmConfigTest, AnotherDialogErrorIsShownWithTheRoutinesTag)
{
    frmConfig window;
    // An error number other than 0 is not a cancel, so it is reported, and the routine still
    // returns an empty path.
    toolkit.answerOpen({ err::PermissionDenied, {} });
    toolkit.answerBox(answer::Ok);
    EXPECT_TRUE(window.fDlgConfig().isEmpty());
    ASSERT_EQ(toolkit.boxes().size(), 1);
    // Only the end is compared: the tag names the routine, and the description of the error stands
    // before it.
    EXPECT_TRUE(toolkit.boxes()[0].text.endsWith(QStringLiteral("( frmConfig.(Allgemein)_fDlgConfig)")));
    EXPECT_EQ(toolkit.boxes()[0].title, kAppTitle);
    EXPECT_EQ(toolkit.boxes()[0].buttons(), mb::OkOnly);
}

TEST_F(frmConfigTest, BackAndTheCloseBoxCloseTheWindow)
{
    for (bool viaBack : { true, false }) {
        // A new window for each way of closing, so the second pass does not start from a closed
        // one.
        frmConfig window;
        window.show();
        ASSERT_TRUE(window.isVisible());
        if (viaBack)
            QTest::mouseClick(window.btnOKextProg(), Qt::LeftButton);
        else
            window.close();
        EXPECT_FALSE(window.isVisible()) << viaBack;
    }
    // The count runs from the start of the test over both windows, so building and loading a
    // window must not write either.
    EXPECT_EQ(settings.writes(), 0); // nothing stored on closing
}

} // namespace
} // namespace sdx::external
