/*
 * Checks the names that assistive technology gets for the controls of the main window, first that
 * none that can take the focus is unnamed, then that inputs carry the text of their labels.
 */
#include "support/AccessibilityCheck.h"
#include "support/GuiMainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace sdx::records::test {
namespace {

using sdx::test::accessibleNameOf;
using sdx::test::unnamedFocusableControls;
using RecordPageAccessibilityTest = sdx::test::GuiMainWindowFixture;

TEST_F(RecordPageAccessibilityTest, EveryFocusableControlOfTheMainWindowHasAName)
{
    catalogue.addRecord({ { QStringLiteral("Title"), QStringLiteral("Abendlied") } });
    shell::frmtabData& w = openMainWindow();
    // The unnamed controls are joined into one string, so a failure prints which they are. The
    // check is made again after the tab change, when the list view is showing.
    EXPECT_EQ(unnamedFocusableControls(&w).join(QStringLiteral(", ")).toStdString(), "") << "single view";
    w.recordPage().tabAnsicht()->setCurrentIndex(1);
    EXPECT_EQ(unnamedFocusableControls(&w).join(QStringLiteral(", ")).toStdString(), "") << "list view";
}

TEST_F(RecordPageAccessibilityTest, InputsAreNamedByTheirLabels)
{
    shell::frmtabData& w = openMainWindow();
    RecordPage& page = w.recordPage();
    struct Case
    {
        QWidget* input;
        const char* name;
    };
    // The expected names leave out the colon of the label: "Title:" gives "Title". The two buttons
    // show just "...", so their names have to say what they edit.
    const Case cases[] = {
        { page.textBox(0), "Title" },
        { page.chkFields(1), "Lyrics" },
        { page.textBox(2), "Artist" },
        { page.cboFields(0), "Style" },
        { page.cboFields(1), "Class" },
        { page.textBox(7), "Comment" },
        { page.textBox(8), "LongName" },
        { page.textBox(9), "File Size" },
        { page.textBox(12), "Ppqn" },
        { page.textBox(15), "Key Sign" },
        { page.textBox(19), "Disk-Volume" },
        { page.cmdEditStyle(), "Edit the style list" },
        { page.cmdEditClass(), "Edit the class list" },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.input, nullptr) << c.name;
        EXPECT_EQ(accessibleNameOf(c.input).toStdString(), c.name);
    }
    // The labels point at their inputs, so their mnemonics and relations lead there.
    EXPECT_EQ(page.lblLabels(0)->buddy(), page.textBox(0));
    // Labels and lookup lists are numbered differently: label 3 belongs to list 0.
    EXPECT_EQ(page.lblLabels(3)->buddy(), page.cboFields(0));
}

} // namespace
} // namespace sdx::records::test
