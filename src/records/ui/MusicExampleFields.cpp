/*
 * Turns a row of example inputs into one filter condition. The constructor builds the row and
 * forwards user edits as changed(); condition() then reads the widgets afresh, splits a leading
 * comparison off each text box, and joins a term for each filled input. The widgets are the only
 * state, and each has a neutral setting that adds no term: blank text, a greyed check box or the
 * blank list entry. clear() restores these settings and empty() tests for them.
 */
#include "records/ui/MusicExampleFields.h"

#include "records/MusicExamples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace sdx::records {
namespace {

// Adds a label and its edit to the row. The name serves as object name suffix and spoken name,
// while the caption carries the access key, which reaches the edit through the buddy link.
QLineEdit* box(QWidget* parent, QHBoxLayout* row, const QString& name, const QString& caption, int stretch)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("lblMusic") + name);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("txtMusic") + name);
    edit->setAccessibleName(name);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, stretch);
    return edit;
}

QCheckBox* check(QWidget* parent, QHBoxLayout* row, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("chkMusic") + name);
    box->setAccessibleName(name);
    // With three states, clicks go from greyed to ticked to unticked and back to greyed, so the
    // user can take a condition away again.
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    row->addWidget(box);
    return box;
}

// The comparison a box's text begins with, and the value after it.
std::pair<QString, QString> comparisonOf(const QString& text)
{
    const QString t = text.trimmed();
    // Two-character signs are tried first: with "<" ahead of "<=", the text "<=5" would split into
    // "<" and "=5". The value keeps any space after the sign, so ">= 3" gives ">=" and " 3".
    for (const char* op : { "!=", "<=", ">=", "=", "<", ">" }) {
        if (t.startsWith(QLatin1String(op)))
            return { QLatin1String(op), t.mid(qsizetype(qstrlen(op))) };
    }
    // Text without a sign means equality, so a range such as "3..7" passes through whole as the
    // value of "=".
    return { QStringLiteral("="), t };
}

// The greyed state gives an empty word, which condition() drops; unticked gives "no", which is a
// real condition.
QString checkWord(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return QStringLiteral("yes");
    case Qt::Unchecked:
        return QStringLiteral("no");
    default:
        return {};
    }
}

} // namespace

MusicExampleFields::MusicExampleFields(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fraMusicExamples"));
    setAccessibleName(QStringLiteral("Music examples"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Access keys that neither the menus (F, E, O, H) nor the record page use.
    m_instrument = box(this, row, QStringLiteral("Instrument"), QStringLiteral("&Instrument:"), 3);
    m_notes = box(this, row, QStringLiteral("Notes"), QStringLiteral("No&tes:"), 1);
    m_channels = box(this, row, QStringLiteral("Channels"), QStringLiteral("&Channels:"), 1);
    m_drums = check(this, row, QStringLiteral("Drums"), QStringLiteral("D&rums"));
    m_karaoke = check(this, row, QStringLiteral("Karaoke"), QStringLiteral("&Karaoke"));
    auto* standardLabel = new QLabel(QStringLiteral("Stan&dard:"), this);
    standardLabel->setObjectName(QStringLiteral("lblMusicStandard"));
    m_standard = new QComboBox(this);
    m_standard->setObjectName(QStringLiteral("cboMusicStandard"));
    m_standard->setAccessibleName(QStringLiteral("Standard"));
    // The blank entry must stay first, because clear() selects index 0 to remove the condition.
    m_standard->addItems(
        { QString(), QStringLiteral("GM"), QStringLiteral("GS"), QStringLiteral("XG"), QStringLiteral("none") });
    standardLabel->setBuddy(m_standard);
    row->addWidget(standardLabel);
    row->addWidget(m_standard);

    // textEdited, clicked and activated fire on user actions only, so clear() does not emit
    // changed(); whoever calls it must update anything that depends on the examples.
    for (QLineEdit* edit : { m_instrument, m_notes, m_channels })
        connect(edit, &QLineEdit::textEdited, this, &MusicExampleFields::changed);
    for (QCheckBox* box : { m_drums, m_karaoke })
        connect(box, &QCheckBox::clicked, this, &MusicExampleFields::changed);
    connect(m_standard, &QComboBox::activated, this, &MusicExampleFields::changed);
}

void MusicExampleFields::clear()
{
    for (QLineEdit* edit : { m_instrument, m_notes, m_channels })
        edit->clear();
    for (QCheckBox* box : { m_drums, m_karaoke })
        box->setCheckState(Qt::PartiallyChecked);
    m_standard->setCurrentIndex(0);
}

// Boxes holding only spaces count as empty. A lone "=" does not, although condition() makes no
// term from it.
bool MusicExampleFields::empty() const
{
    return m_instrument->text().trimmed().isEmpty() && m_notes->text().trimmed().isEmpty()
        && m_channels->text().trimmed().isEmpty() && m_drums->checkState() == Qt::PartiallyChecked
        && m_karaoke->checkState() == Qt::PartiallyChecked && m_standard->currentText().isEmpty();
}

QString MusicExampleFields::condition(const QLocale& locale) const
{
    QStringList terms;
    const auto add = [&](MusicField field, const QString& op, const QString& value) {
        // Only "=" without a value is skipped. A lone "<" or "!=" still goes to musicTerm with an
        // empty value.
        if (value.trimmed().isEmpty() && op == QLatin1String("="))
            return; // an empty box sets no condition
        const QString name = musicFieldName(field);
        // The fourth argument puts the example back together as text: the field's name, the sign
        // and the value as typed.
        terms << musicTerm(field, op, value, name + op + value, locale);
    };
    for (const auto& [field, edit] : { std::pair { MusicField::Instrument, m_instrument },
             std::pair { MusicField::Notes, m_notes }, std::pair { MusicField::Channels, m_channels } }) {
        const auto [op, value] = comparisonOf(edit->text());
        add(field, op, value);
    }
    add(MusicField::Drums, QStringLiteral("="), checkWord(m_drums));
    add(MusicField::Karaoke, QStringLiteral("="), checkWord(m_karaoke));
    // The entry "none" is passed on as a value like "GM"; only the blank entry leaves the standard
    // open.
    add(MusicField::Standard, QStringLiteral("="), m_standard->currentText());
    // A single term stands without " And ", and no terms give an empty string.
    return terms.join(QStringLiteral(" And "));
}

} // namespace sdx::records
