#pragma once

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace sdx::catalogue {
class RecordSource;
}

namespace sdx::records {

class NavigationBar;

// Which list an editor works on.
enum class ListKind { Style, Class };

// What differs between the style and the class editor.
struct ListKindDef
{
    QString window; // "frmqryStyle", "frmqryClass"
    QString caption; // "Sonduvex32 Style"
    QString dataSource; // "datqryStyle"
    QString query; // "qryStyle"
    QString field; // "STYLE"
    QString label; // "Style:"
    bool findAndList = false; // find buttons and the List View page (style editor only)
};
const ListKindDef& listKindDef(ListKind kind);

// The widgets of a list editor, laid out in the dialog. The style editor: the tab
// control tabAnsicht with "Single View" (label, name box, every button) and "List View"
// (grdTable with the columns STYLE and the hidden ID). The class editor: label, name
// box and one row of buttons; its German find buttons, the label "ID:" and the ID
// display exist but stay hidden and disabled. The navigation bar runs along the bottom.
struct ListEditorForm
{
    QTabWidget* tabAnsicht = nullptr; // null in the class editor
    QTableWidget* grdTable = nullptr; // null in the class editor
    QLabel* label = nullptr; // "lblLabels_1"
    QLineEdit* name = nullptr; // txtFields(1), "txtFields_1", at most 50 characters
    QLineEdit* id = nullptr; // hidden ID display ("txtFields_0")
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdIgnore = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdCancel = nullptr; // "&Back"
    QPushButton* cmdSearchEnter = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdSearchExit = nullptr;
    NavigationBar* navigation = nullptr;

    static ListEditorForm build(QDialog& dialog, const ListKindDef& def, catalogue::RecordSource& source);
};

} // namespace sdx::records
