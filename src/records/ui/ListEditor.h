#pragma once

#include "records/ui/ListEditorForm.h"

#include <QDialog>

#include <memory>

namespace sdx::catalogue {
class Recordset;
class RecordSource;
} // namespace sdx::catalogue

namespace sdx::records {

class FieldBinder;
class RecordPage;

// The style editor frmqryStyle and the class editor frmqryClass: one entry at a time of
// qryStyle or qryClass with visible buttons, in the browse, add and edit modes of the
// record page, and (style editor only) find by example over STYLE and a read-only list.
// Modal over the main window; when it goes, the record page's lookup lists are read
// again (p_BackFromSubForm).
//
// Deleting an entry that records still use leaves those records as they are: their
// StyleID or ClassID keeps the old number, which the store never hands out again, and
// their Style or Class text keeps the name, so nothing is lost; the record page shows
// an empty list entry for them until another entry is chosen.
class ListEditor : public QDialog
{
    Q_OBJECT
public:
    ListEditor(ListKind kind, RecordPage& page, QWidget* parent = nullptr);
    ~ListEditor() override;

    const ListEditorForm& form() const { return m_form; }
    catalogue::RecordSource& source() { return *m_source; }
    catalogue::Recordset* recordset() const;

    // Loading: the catalogue path, the query, the first entry in browse mode. False
    // when Abort ended the program meanwhile.
    bool Form_Load();

    // --- routines of the window ---------------------------------------------------
    void p_RefreshData();
    void p_CheckDataForm();
    void p_FormState(bool ipMode);
    void p_CheckEditStatus();
    void p_EditUpdate();
    void p_ReadOnly();

    // --- buttons --------------------------------------------------------------------
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdUpdate_Click();
    void cmdIgnore_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    void cmdSearchEnter_Click();
    void cmdSearch_Click();
    void cmdSearchExit_Click();

    // The condition the last find gave the store.
    QString lastCondition() const { return m_lastCondition; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape closes as "&Back" does
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectAll();
    void showCurrentRecord();
    void updatePositionText();
    void datqry_Reposition();
    void tabAnsicht_Click(int page);
    void reloadGrid();
    void setListViewEnabled(bool enabled);
    void gridRowChosen(int row);
    bool Form_Unload(); // false when the window is to stay
    void askToSave(); // "Data changed, save?" titled "Sonduvex32 Warning"
    void detachName();
    bool exampleEntry() const { return m_exampleEntry; }

    const ListKindDef& m_def;
    RecordPage& m_page;
    std::unique_ptr<catalogue::RecordSource> m_source;
    std::unique_ptr<FieldBinder> m_binder;
    ListEditorForm m_form;
    QString m_lastCondition;
    bool m_exampleEntry = false;
    bool m_loading = false;
    bool m_unloaded = false;
    bool m_ended = false;
};

// Opens the editor modal over parent (the main window) and returns at once; the
// editor deletes itself when it closes.
ListEditor* openListEditor(ListKind kind, RecordPage& page, QWidget* parent);

} // namespace sdx::records
