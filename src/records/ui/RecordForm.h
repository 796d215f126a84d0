#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace sdx::records {

// Page 0 of tabAnsicht, "Single View": the labels and inputs of the record page, each
// label left of its input, in rows that fit the main window's fixed size: title and
// lyrics, artist with the lookup lists and their "..." buttons, a comment box of at
// least three lines, the file's name, then the values taken from the file in three
// rows. The hidden Style and Class boxes take no space. It only builds the widgets;
// the record page binds and drives them.
class RecordForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIndexes = 20; // form indexes 0..19
    static constexpr int kCommentLines = 3; // the comment box shows at least this many

    explicit RecordForm(QWidget* parent = nullptr);

    QLineEdit* txtFields(int index) const; // null for 1, 3, 4, 7
    QPlainTextEdit* txtComments() const; // form index 7
    QCheckBox* chkLyrics() const; // chkFields(1)
    QComboBox* cboFields(int index) const; // 0 Style, 1 Class
    QToolButton* editorButton(int index) const; // cmdEditStyle, cmdEditClass
    QLabel* lblLabels(int index) const;
    // Every input with its field, in control order.
    const QList<QPair<QWidget*, QString>>& bindings() const { return m_bindings; }

    // The widest texts a box of the values taken from the file typically shows: dates
    // and times in the system's regional format and in the common English and German
    // ones (so the page looks the same in either); empty for the boxes that take the
    // width left over. The box is made as wide as the widest of them.
    static QStringList widestContents(int index);

    // The Tab order: reading order, row by row, each lookup list followed by its "..."
    // button, the Lyrics box in the file name's row.
    struct TabStop
    {
        enum Kind { Text, Comment, Lyrics, List, Editor } kind;
        int index; // form index, or 0/1 for the lists and their buttons
    };
    static const QList<TabStop>& tabOrder();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Minimum sizes from the font: value boxes as wide as their widest content, the
    // comment box kCommentLines high.
    void updateMinimumSizes();

    QList<QLineEdit*> m_txtFields;
    QPlainTextEdit* m_txtComments = nullptr;
    QCheckBox* m_chkLyrics = nullptr;
    QComboBox* m_cboFields[2] = { nullptr, nullptr };
    QToolButton* m_editors[2] = { nullptr, nullptr };
    QList<QLabel*> m_lblLabels;
    QList<QPair<QWidget*, QString>> m_bindings;
};

} // namespace sdx::records
