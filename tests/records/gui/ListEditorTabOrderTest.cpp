/*
 * Presses Tab through the list editor and checks that focus visits its controls in reading order:
 * for the style editor, for the same editor in find mode and for the class editor. One loop runs
 * the three cases against a single main window. A case opens its editor with the record page's
 * button, reduces the written order to the controls that are enabled and visible at that moment,
 * and compares it with the order in which focus arrives.
 */
#include "support/GuiMainWindowFixture.h"
#include "support/GuiWait.h"
#include "support/TextFitCheck.h"

#include "records/ui/ListEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace sdx::test {
namespace {

using records::ListEditor;

class ListEditorTabOrder : public GuiMainWindowFixture
{
};

// Tab goes through an editor in reading order: the name, the find buttons beside it,
// then the row of buttons below.
TEST_F(ListEditorTabOrder, TabFollowsReadingOrder)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("A") } });
    shell::frmtabData& w = openMainWindow();
    const struct
    {
        // True opens the style editor, false the class editor.
        bool style;
        bool findMode; // the name box and the find buttons take part
        QStringList order;
    } cases[] = {
        { true, false,
            { "txtFields_1", "cmdSearchEnter", "cmdSearch", "cmdSearchExit", "cmdAdd", "cmdEdit", "cmdUpdate",
                "cmdIgnore", "cmdDelete", "cmdRefresh", "cmdCancel" } },
        { true, true,
            { "txtFields_1", "cmdSearchEnter", "cmdSearch", "cmdSearchExit", "cmdAdd", "cmdEdit", "cmdUpdate",
                "cmdIgnore", "cmdDelete", "cmdRefresh", "cmdCancel" } },
        { false, false,
            { "txtFields_1", "cmdAdd", "cmdEdit", "cmdUpdate", "cmdIgnore", "cmdDelete", "cmdRefresh", "cmdCancel" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style ? (c.findMode ? "style, find mode" : "style") : "class");
        QAbstractButton* dots = c.style ? w.recordPage().cmdEditStyle() : w.recordPage().cmdEditClass();
        dots->click();
        auto* editor = qobject_cast<ListEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->activateWindow();
        // Keyboard focus belongs to the active window, so the focus checks below need the editor
        // activated first.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == editor; }));
        EXPECT_EQ(clippedTexts(editor), QStringList());
        if (c.findMode) {
            auto* enter = editor->findChild<QAbstractButton*>(QStringLiteral("cmdSearchEnter"));
            ASSERT_TRUE(enter && enter->isEnabled());
            QTest::mouseClick(enter, Qt::LeftButton);
            ASSERT_TRUE(editor->form().name->isEnabled());
        }

        // The stops a user can reach now, in the order expected.
        QStringList expected;
        for (const QString& name : c.order) {
            auto* stop = editor->findChild<QWidget*>(name);
            ASSERT_NE(stop, nullptr) << name.toStdString();
            // Stops that are disabled, such as Update while browsing, drop out here, so the same
            // written order serves the style editor in and out of find mode.
            if (stop->isEnabled() && stop->isVisibleTo(editor))
                expected << name;
        }
        // The name box takes text only while a name is edited: start at the first stop.
        ASSERT_FALSE(expected.isEmpty());
        auto* first = editor->findChild<QWidget*>(expected.first());
        first->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }));
        QStringList reached;
        // Controls outside the list and repeated visits are passed over. The limit of 30 presses
        // makes an unreachable stop fail the comparison below instead of looping for ever.
        for (int i = 0; i < 30 && reached.size() < expected.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (c.order.contains(focused->objectName()) && !reached.contains(focused->objectName()))
                reached << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        EXPECT_EQ(reached, expected);
        editor->close();
        // An editor still open would be picked up by activeModalWidget() in the next case.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    }
}

} // namespace
} // namespace sdx::test
