/*
 * Checks who gets a key when a menu shortcut and the focused text box both want it, and that each
 * Alt letter in the menus is unambiguous. Keys go to whatever has the focus, through press() and
 * typeText(), so a test has to bring the focus into the right box first. An available command wins
 * over the box's own undo or copy; an unavailable one leaves the key to the box.
 */
#include "support/GuiMainWindowFixture.h"

#include "catalogue/Recordset.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace sdx::test {
namespace {

using records::RecordCommand;
using MenuShortcuts = GuiMainWindowFixture;

// A key pressed as on the keyboard: on whatever has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The assertion below leaves only this helper; the calling test goes on, with the failure
    // recorded.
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
    // With everything selected, the typed text replaces the old title instead of being added to
    // it.
    page.txtFields(0)->selectAll();
    typeText(QStringLiteral("Neu"));
    ASSERT_EQ(page.txtFields(0)->text(), QStringLiteral("Neu"));

    press(Qt::Key_Z, Qt::ControlModifier);
    // The old title alone would prove little, as the box's own undo could restore it too. The
    // ended edit is what shows that the command ran.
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
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    page.txtFields(0)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page.txtFields(0); }));
    // The selection gives the box something to copy: had it taken the key, the clipboard would
    // hold "Alt" instead of "before".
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
    // Undo may take back one letter or both, so the check asks only for a change. The empty call
    // list then shows that no command ran beside it.
    EXPECT_NE(page.txtFields(0)->text(), QStringLiteral("ab")) << "the box's own undo";
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(page.action(RecordCommand::SearchExit)->isEnabled());
}

// The letter Alt reaches in a caption ("F&ind" -> 'i'), lower case; none for none.
QChar accessKeyOf(const QString& caption)
{
    // Stops one short of the end, so a trailing ampersand has no letter to give.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&'))
                return caption[i + 1].toLower();
            // A doubled ampersand is a literal one and both characters are skipped. In "Save &&
            // E&xit" the search passes the pair and returns 'x'; without the extra step the second
            // ampersand would give the blank after it.
            ++i;
        }
    }
    return {};
}

// Alt and a letter must reach one item: two items of a menu with the same access key
// make the key only move between them, so neither runs.
TEST_F(MenuShortcuts, NoTwoVisibleItemsOfAMenuNorTwoMenusShareAnAccessKey)
{
    openMainWindow();
    ASSERT_TRUE(loaded());
    QMenuBar* bar = window().menuBar();
    ASSERT_NE(bar, nullptr);
    // Maps each key to the caption that took it first, so a clash can name both captions.
    QMap<QChar, QString> topKeys;
    for (QAction* top : bar->actions()) {
        const QChar topKey = accessKeyOf(top->text());
        if (!top->isVisible() || topKey.isNull())
            continue;
        EXPECT_FALSE(topKeys.contains(topKey))
            << top->text().toStdString() << " and " << topKeys.value(topKey).toStdString();
        topKeys.insert(topKey, top->text());
        QMap<QChar, QString> itemKeys;
        for (QAction* item : top->menu()->actions()) {
            const QChar key = accessKeyOf(item->text());
            // A hidden item cannot be reached with Alt, so it may share its letter with a visible
            // one.
            if (!item->isVisible() || item->isSeparator() || key.isNull())
                continue;
            EXPECT_FALSE(itemKeys.contains(key)) << top->text().toStdString() << ": " << item->text().toStdString()
                                                 << " and " << itemKeys.value(key).toStdString();
            itemKeys.insert(key, item->text());
        }
        // Guards against a pass on nothing: a menu whose captions had all lost their access keys
        // would show no clash.
        EXPECT_FALSE(itemKeys.isEmpty()) << top->text().toStdString();
    }
    // Only visible menus with an access key are in the map, so a menu that lost its letter fails
    // here instead of being passed over in silence.
    EXPECT_EQ(topKeys.size(), 4);
}

} // namespace
} // namespace sdx::test
