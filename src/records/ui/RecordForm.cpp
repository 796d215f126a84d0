#include "records/ui/RecordForm.h"

#include "records/FormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace sdx::records {
namespace {

// Where an input sits: label row, column, column span; the input sits in the row below.
struct Place
{
    int row;
    int column;
    int span;
};

Place placeOf(const FormInput& input)
{
    if (input.kind == InputKind::LookupList)
        return input.index == 0 ? Place { 2, 2, 2 } : Place { 2, 4, 2 };
    switch (input.index) {
    case 0:
        return { 0, 0, 5 };
    case 1:
        return { 0, 5, 1 };
    case 2:
        return { 2, 0, 2 };
    case 7:
        return { 4, 0, 6 };
    case 8:
        return { 6, 0, 6 };
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        return { 8, input.index - 9, 1 };
    case 15:
    case 16:
    case 17:
        return { 10, input.index - 15, 1 };
    case 18:
        return { 10, 3, 2 };
    case 19:
        return { 10, 5, 1 };
    default:
        return { 12, 0, 1 }; // the hidden boxes
    }
}

} // namespace

RecordForm::RecordForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageSingleView"));
    auto* grid = new QGridLayout(this);
    m_txtFields.fill(nullptr, kIndexes);
    m_lblLabels.fill(nullptr, kIndexes);

    for (const FormInput& def : formInputs()) {
        auto* label = new QLabel(def.caption, this);
        label->setObjectName(QStringLiteral("lblLabels_%1").arg(def.labelIndex));
        m_lblLabels[def.labelIndex] = label;

        QWidget* input = nullptr;
        QWidget* cell = nullptr;
        switch (def.kind) {
        case InputKind::TextBox:
        case InputKind::Hidden: {
            auto* line = new QLineEdit(this);
            line->setObjectName(QStringLiteral("txtFields_%1").arg(def.index));
            line->setMaxLength(def.maxLength);
            line->setReadOnly(def.readOnly);
            m_txtFields[def.index] = line;
            input = line;
            break;
        }
        case InputKind::MultiLine: {
            auto* text = new QPlainTextEdit(this);
            text->setObjectName(QStringLiteral("txtFields_%1").arg(def.index));
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            text->setTabChangesFocus(true);
            m_txtComments = text;
            input = text;
            break;
        }
        case InputKind::CheckBox: {
            auto* check = new QCheckBox(this);
            check->setObjectName(QStringLiteral("chkFields_%1").arg(def.index));
            m_chkLyrics = check;
            input = check;
            break;
        }
        case InputKind::LookupList: {
            const int i = def.index;
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("cboFields_%1").arg(i));
            combo->setEditable(false);
            combo->setInsertPolicy(QComboBox::NoInsert);
            m_cboFields[i] = combo;
            auto* editor = new QToolButton;
            editor->setObjectName(i == 0 ? QStringLiteral("cmdEditStyle") : QStringLiteral("cmdEditClass"));
            editor->setText(QStringLiteral("..."));
            m_editors[i] = editor;
            cell = new QWidget(this);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(combo, 1);
            row->addWidget(editor);
            input = combo;
            break;
        }
        }
        m_bindings.append({ input, def.field });

        const Place place = placeOf(def);
        grid->addWidget(label, place.row, place.column, 1, place.span);
        grid->addWidget(cell ? cell : input, place.row + 1, place.column, 1, place.span);
        if (def.kind == InputKind::Hidden) {
            label->setVisible(false);
            input->setVisible(false);
        }
    }
    grid->setRowStretch(5, 1);
}

QLineEdit* RecordForm::txtFields(int index) const
{
    return m_txtFields.value(index, nullptr);
}

QPlainTextEdit* RecordForm::txtComments() const
{
    return m_txtComments;
}

QCheckBox* RecordForm::chkLyrics() const
{
    return m_chkLyrics;
}

QComboBox* RecordForm::cboFields(int index) const
{
    return index == 0 || index == 1 ? m_cboFields[index] : nullptr;
}

QToolButton* RecordForm::editorButton(int index) const
{
    return index == 0 || index == 1 ? m_editors[index] : nullptr;
}

QLabel* RecordForm::lblLabels(int index) const
{
    return m_lblLabels.value(index, nullptr);
}

} // namespace sdx::records
