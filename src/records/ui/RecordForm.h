#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace sdx::records {

// Page 0 of tabAnsicht, "Single View": the labels and inputs of the record page laid
// out on a grid, each label above its input, with the "..." buttons beside the lookup
// lists and the hidden Style and Class boxes. It only builds the widgets; the record
// page binds and drives them.
class RecordForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIndexes = 20; // form indexes 0..19

    explicit RecordForm(QWidget* parent = nullptr);

    QLineEdit* txtFields(int index) const; // null for 1, 3, 4, 7
    QPlainTextEdit* txtComments() const; // form index 7
    QCheckBox* chkLyrics() const; // chkFields(1)
    QComboBox* cboFields(int index) const; // 0 Style, 1 Class
    QToolButton* editorButton(int index) const; // cmdEditStyle, cmdEditClass
    QLabel* lblLabels(int index) const;
    // Every input with its field, in control order.
    const QList<QPair<QWidget*, QString>>& bindings() const { return m_bindings; }

private:
    QList<QLineEdit*> m_txtFields;
    QPlainTextEdit* m_txtComments = nullptr;
    QCheckBox* m_chkLyrics = nullptr;
    QComboBox* m_cboFields[2] = { nullptr, nullptr };
    QToolButton* m_editors[2] = { nullptr, nullptr };
    QList<QLabel*> m_lblLabels;
    QList<QPair<QWidget*, QString>> m_bindings;
};

} // namespace sdx::records
