/*
 * Sends key events to whatever has the focus and checks who handles Ctrl+C and Ctrl+Z there: the
 * record command or the text box. The record goes into the catalogue before the main window opens,
 * so the title box starts with "Alt". While a command is available its shortcut wins over the
 * box's own copy or undo; in search mode both commands are off and the same keys reach the box.
 */
#include "support/GuiMainWindowFixture.h"

#include "catalogue/Recordset.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;
using MenuShortcuts = GuiMainWindowFixture;

// A key pressed as on the keyboard: on whatever has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Looked up anew at each press, because a key such as F2 moves the focus. A failed assertion
    // leaves only this helper, not the calling test.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

void typeText(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

TEST_F(MenuShortcuts, CtrlZInTheTitleBoxUndoesTheEditNotTheText)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Alt") } });
    shell::frmtabData& w = openMainWindow();
    records::RecordPage& page = w.recordPage();
    press(Qt::Key_F2);
    ASSERT_TRUE(page.editInProgress());
    ASSERT_EQ(QApplication::focusWidget(), page.txtFields(0)) << "Edit puts the focus into the title box";
    // With everything selected, typing replaces "Alt" instead of adding to it.
    page.txtFields(0)->selectAll();
    typeText(QStringLiteral("Neu"));
    ASSERT_EQ(page.txtFields(0)->text(), QStringLiteral("Neu"));

    press(Qt::Key_Z, Qt::ControlModifier);
    // The text alone would not settle it, as the box's own undo could also bring back "Alt"; only
    // the ended edit shows that the command ran.
    EXPECT_FALSE(page.editInProgress()) << "205 Undo Edit ran";
    EXPECT_EQ(page.txtFields(0)->text(), QStringLiteral("Alt"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sonduvex32"));
}

TEST_F(MenuShortcuts, CtrlCInATextBoxCopiesTheRecordWhileCopyIsAvailable)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Alt") } });
    shell::frmtabData& w = openMainWindow();
    recordCommandCalls();
    records::RecordPage& page = w.recordPage();
    // A marker: the box's own copy would overwrite it with "Alt".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    page.txtFields(0)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page.txtFields(0); }));
    page.txtFields(0)->selectAll();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({ QStringLiteral("cmdClipboard_Click") }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "not the box's own copy";
}

TEST_F(MenuShortcuts, WhileTheCommandIsUnavailableTheBoxKeepsItsKeys)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Alt") } });
    shell::frmtabData& w = openMainWindow();
    recordCommandCalls();
    records::RecordPage& page = w.recordPage();
    press(Qt::Key_F3); // examples: Copy and Undo Edit are unavailable
    ASSERT_TRUE(page.action(RecordCommand::SearchExit)->isEnabled());
    ASSERT_FALSE(page.action(RecordCommand::Clipboard)->isEnabled());
    page.txtFields(0)->setFocus();
    typeText(QStringLiteral("ab"));
    page.txtFields(0)->selectAll();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
    press(Qt::Key_Z, Qt::ControlModifier);
    // Only a change is asked for, since how much typing one undo step takes back is up to the line
    // edit.
    EXPECT_NE(page.txtFields(0)->text(), QStringLiteral("ab")) << "the box's own undo";
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(page.action(RecordCommand::SearchExit)->isEnabled());
}

} // namespace
} // namespace sdx::test
