#include "records/ui/RecordForm.h"

#include "catalogue/FieldType.h"
#include "records/DisplayFormat.h"
#include "records/FormLayout.h"
#include "records/ui/TextWidthValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace sdx::records {
namespace {

// The rows of the page, top to bottom.
enum Row { TitleRow, ArtistRow, CommentRow, FileNameRow, SizeRow, TracksRow, TimeRow, HiddenRow };

// Where an input sits: its row and its place in the row. The first input of a row has
// its label in the left column, under the other rows' first labels; the others follow
// in the row, each label right before its input. The lookup lists stand in columns of
// their own at the right of the title and the artist, one above the other. Stretch
// shares out the width left over in a row (0: the value boxes, shared in proportion
// to their content).
struct Place
{
    Row row;
    int slot;
    int stretch = 0;
};

// Grid columns: the first labels, the rows' inputs, then the lookup lists' labels,
// lists and "..." buttons.
enum Column { LeadLabelColumn, InputColumn, LookupLabelColumn, LookupColumn, EditorColumn, kColumns };

Place placeOf(const FormInput& input)
{
    if (input.kind == InputKind::LookupList)
        return input.index == 0 ? Place { TitleRow, 1 } : Place { ArtistRow, 1 };
    switch (input.index) {
    case 0:
        return { TitleRow, 0, 1 };
    case 1: // the lyrics file lies beside the MIDI file
        return { FileNameRow, 1 };
    case 2:
        return { ArtistRow, 0, 1 };
    case 7:
        return { CommentRow, 0, 1 };
    case 8:
        return { FileNameRow, 0, 1 };
    case 9:
    case 10:
    case 11:
    case 12:
        return { SizeRow, input.index - 9 };
    case 13:
    case 14:
    case 15:
    case 16:
        return { TracksRow, input.index - 13 };
    case 17:
    case 18:
    case 19:
        return { TimeRow, input.index - 17 };
    default:
        return { HiddenRow, input.index };
    }
}

// A lookup list that draws a focus ring: the desktop theme shows none on a list that
// takes no typing, so Tab would leave the user guessing where the keys go.
class LookupList : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

// QLineEdit keeps this many pixels between its frame and its text on either side.
constexpr int kLineEditTextMargin = 2;

// Width a line box needs to show the text whole, cursor included, in its style.
int boxWidthFor(const QLineEdit* box, const QString& text)
{
    const QMargins tm = box->textMargins();
    const QMargins cm = box->contentsMargins();
    const int inner = box->fontMetrics().horizontalAdvance(text) + 1 + 2 * kLineEditTextMargin + tm.left() + tm.right()
        + cm.left() + cm.right();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return box->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->sizeHint().height()), box)
        .width();
}

QString systemDateTime(const QDateTime& value)
{
    return displayText(value, catalogue::dbDate, QLocale::system());
}

// A late date with a two-digit day, month and hour, before noon ("AM" is wider than
// "PM"): the widest of its format.
const QDateTime kWidestDate(QDate(2024, 12, 28), QTime(10, 58, 58));
// A play time is stored on day zero and shown without a date.
const QDateTime kWidestPlayTime(QDate(1899, 12, 30), QTime(10, 58, 58));

// The name a screen reader gives an input: its label without "&" and ":".
QString accessibleLabelText(QString caption)
{
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

} // namespace

QStringList RecordForm::widestContents(int index)
{
    switch (index) {
    case 9: // FileSize: files of up to a few hundred MB
        return { QStringLiteral("123456789") };
    case 10: // LastDate
        return { systemDateTime(kWidestDate), QStringLiteral("12/28/2024 10:58:58 AM"),
            QStringLiteral("28.12.2024 22:58:58") };
    case 11: // Tempo in beats per minute
        return { QStringLiteral("9999") };
    case 12: // Length in sixteenths
        return { QStringLiteral("9999999") };
    case 13: // NumberOfTracks
        return { QStringLiteral("999") };
    case 14: // MidiFormat
        return { QStringLiteral("99") };
    case 15: // KeySign: the longest key name is the one for a file without a key
        return { QStringLiteral("C (no KeySign)"), QStringLiteral("B/H major"), QStringLiteral("H/B minor") };
    case 16: // TimeSign
        return { QStringLiteral(" 12 / 16") };
    case 17: // LengthTime
        return { systemDateTime(kWidestPlayTime), QStringLiteral("10:58:58 AM"), QStringLiteral("22:58:58") };
    case 18: // CopyrightNotice: the text of a file without one, at least
        return { QStringLiteral("no Copyright found") };
    case 19: // DiskVolume: a volume label of eleven characters
        return { QStringLiteral("MIDI_CD_097") };
    default:
        return {};
    }
}

RecordForm::RecordForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageSingleView"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(InputColumn, 1);
    m_txtFields.fill(nullptr, kIndexes);
    m_lblLabels.fill(nullptr, kIndexes);

    // The row's label and input pieces by slot; placed once all exist.
    struct Piece
    {
        QLabel* label;
        QWidget* input;
        int stretch;
    };
    std::map<Row, std::map<int, Piece>> rows;

    for (const FormInput& def : formInputs()) {
        auto* label = new QLabel(def.caption, this);
        label->setObjectName(QStringLiteral("lblLabels_%1").arg(def.labelIndex));
        m_lblLabels[def.labelIndex] = label;

        QWidget* input = nullptr;
        switch (def.kind) {
        case InputKind::TextBox:
        case InputKind::Hidden: {
            auto* line = new QLineEdit(this);
            line->setObjectName(QStringLiteral("txtFields_%1").arg(def.index));
            line->setMaxLength(def.maxLength);
            applyFieldWidth(*line, def.field);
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
            text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
            auto* combo = new LookupList(this);
            combo->setObjectName(QStringLiteral("cboFields_%1").arg(i));
            combo->setEditable(false);
            combo->setInsertPolicy(QComboBox::NoInsert);
            // As wide as the row allows, not as the longest name: the page keeps its
            // layout whatever the lists hold.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(14); // "General MIDI" with room to spare
            m_cboFields[i] = combo;
            auto* editor = new QToolButton(this);
            editor->setObjectName(i == 0 ? QStringLiteral("cmdEditStyle") : QStringLiteral("cmdEditClass"));
            editor->setText(QStringLiteral("..."));
            // "..." says nothing to a screen reader: the name says what it opens.
            editor->setAccessibleName(
                i == 0 ? QStringLiteral("Edit the style list") : QStringLiteral("Edit the class list"));
            editor->setToolTip(editor->accessibleName());
            m_editors[i] = editor;
            input = combo;
            break;
        }
        }
        // A screen reader names the input by its label, without the "&" and ":".
        label->setBuddy(input);
        input->setAccessibleName(accessibleLabelText(def.caption));
        m_bindings.append({ input, def.field });
        if (def.kind == InputKind::Hidden) {
            label->setVisible(false);
            input->setVisible(false);
        }
        const Place place = placeOf(def);
        if (def.kind == InputKind::LookupList) {
            grid->addWidget(label, place.row, LookupLabelColumn);
            grid->addWidget(input, place.row, LookupColumn);
            grid->addWidget(m_editors[def.index], place.row, EditorColumn);
            continue;
        }
        rows[place.row][place.slot] = Piece { label, input, place.stretch };
    }

    for (const auto& [row, pieces] : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        bool first = true;
        for (const auto& entry : pieces) {
            const Piece& piece = entry.second;
            if (first) {
                // The comment label stands at the box's first line.
                grid->addWidget(
                    piece.label, row, 0, row == CommentRow ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
                first = false;
            } else {
                if (row != HiddenRow)
                    line->addSpacing(6); // between one input and the next label
                line->addWidget(piece.label);
            }
            line->addWidget(piece.input, piece.stretch);
        }
        const bool besideLookups = row == TitleRow || row == ArtistRow;
        grid->addLayout(line, row, InputColumn, 1, besideLookups ? 1 : kColumns - InputColumn);
    }
    grid->setRowStretch(CommentRow, 1);
    updateMinimumSizes();

    // Tab follows reading order, not the order the inputs were made in, so that text
    // typed after a Tab lands in the box the user sees next.
    QList<QWidget*> order;
    for (const TabStop& stop : tabOrder())
        order << (stop.kind == TabStop::Text    ? static_cast<QWidget*>(txtFields(stop.index))
                : stop.kind == TabStop::Comment ? static_cast<QWidget*>(m_txtComments)
                : stop.kind == TabStop::Lyrics  ? static_cast<QWidget*>(m_chkLyrics)
                : stop.kind == TabStop::List    ? static_cast<QWidget*>(m_cboFields[stop.index])
                                                : static_cast<QWidget*>(m_editors[stop.index]));
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

const QList<RecordForm::TabStop>& RecordForm::tabOrder()
{
    using T = TabStop;
    static const QList<TabStop> stops = {
        { T::Text, 0 },
        { T::List, 0 },
        { T::Editor, 0 },
        { T::Text, 2 },
        { T::List, 1 },
        { T::Editor, 1 },
        { T::Comment, 7 },
        { T::Text, 8 },
        { T::Lyrics, 1 },
        { T::Text, 9 },
        { T::Text, 10 },
        { T::Text, 11 },
        { T::Text, 12 },
        { T::Text, 13 },
        { T::Text, 14 },
        { T::Text, 15 },
        { T::Text, 16 },
        { T::Text, 17 },
        { T::Text, 18 },
        { T::Text, 19 },
    };
    return stops;
}

void RecordForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMinimumSizes();
}

void RecordForm::updateMinimumSizes()
{
    auto* grid = qobject_cast<QGridLayout*>(layout());
    for (int index = 0; index < kIndexes; ++index) {
        QLineEdit* box = m_txtFields.value(index);
        const QStringList contents = widestContents(index);
        if (!box || contents.isEmpty())
            continue;
        int width = 0;
        for (const QString& text : contents)
            width = std::max(width, boxWidthFor(box, text));
        box->setMinimumWidth(width);
        // The width left over in the row is shared in proportion to what each box
        // needs; a copyright notice is often longer than the placeholder text.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int stretch = width * (index == 18 ? 2 : 1);
        for (int row = SizeRow; grid && row <= TimeRow; ++row) {
            QLayoutItem* item = grid->itemAtPosition(row, InputColumn);
            if (auto* line = item ? qobject_cast<QBoxLayout*>(item->layout()) : nullptr)
                line->setStretchFactor(box, stretch);
        }
    }
    if (m_txtComments) {
        const int frame = m_txtComments->frameWidth();
        const int margin = static_cast<int>(std::ceil(m_txtComments->document()->documentMargin()));
        m_txtComments->setMinimumHeight(
            kCommentLines * m_txtComments->fontMetrics().lineSpacing() + 2 * (frame + margin) + 2);
    }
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
