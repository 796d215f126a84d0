/*
 * Carries values between the record page's widgets and the fields of the current record. Loading
 * notes for each attached input both the raw value and the content the widget then has; saving
 * compares the present content with that note and writes only where they differ. Detaching parks
 * the field name in the widget's "tag" property and takes the input out of both directions until
 * it is attached again. The widgets are not owned here, so they must outlive the binder's use of
 * them.
 */
#include "records/ui/FieldBinder.h"

#include "catalogue/Recordset.h"
#include "platform/AppError.h"
#include "records/DisplayFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace sdx::records {

void FieldBinder::add(QWidget* input, const QString& field)
{
    // Attached from the start, with nothing loaded: until the first load an input with any content
    // counts as changed.
    m_entries.append({ input, field, true, {}, {} });
    input->setProperty(kTagProperty, QString());
}

QList<QWidget*> FieldBinder::inputs() const
{
    QList<QWidget*> result;
    for (const Entry& e : m_entries)
        result << e.input;
    return result;
}

const FieldBinder::Entry* FieldBinder::find(const QWidget* input) const
{
    for (const Entry& e : m_entries) {
        if (e.input == input)
            return &e;
    }
    return nullptr;
}

FieldBinder::Entry* FieldBinder::find(const QWidget* input)
{
    // The const overload does the search; without as_const this call would choose itself and never
    // end. The cast is allowed because the entry belongs to this non-const object.
    return const_cast<Entry*>(std::as_const(*this).find(input));
}

bool FieldBinder::isAttached(const QWidget* input) const
{
    const Entry* e = find(input);
    return e && e->attached;
}

QString FieldBinder::binding(const QWidget* input) const
{
    const Entry* e = find(input);
    return e && e->attached ? e->field : QString();
}

QString FieldBinder::tag(const QWidget* input) const
{
    return input ? input->property(kTagProperty).toString() : QString();
}

void FieldBinder::detach(QWidget* input)
{
    if (Entry* e = find(input)) {
        // The entry keeps its field as well, but binding() reports it as empty while detached.
        input->setProperty(kTagProperty, e->field);
        e->attached = false;
    }
}

void FieldBinder::attach(QWidget* input)
{
    Entry* e = find(input);
    if (!e)
        return;
    // A tag altered while the input was detached rebinds it to that other field. An empty tag
    // keeps the field given to add(). The tag is not cleared, so it can still be read after
    // attaching.
    const QString tagged = tag(input);
    if (!tagged.isEmpty())
        e->field = tagged;
    e->attached = true;
}

QString FieldBinder::content(const QWidget* input)
{
    if (auto* line = qobject_cast<const QLineEdit*>(input))
        return line->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(input))
        return text->toPlainText();
    if (auto* check = qobject_cast<const QCheckBox*>(input)) {
        switch (check->checkState()) {
        case Qt::Checked:
            return QStringLiteral("-1");
        case Qt::Unchecked:
            return QStringLiteral("0");
        // The greyed state gives an empty text, distinct from both "0" and "-1".
        default:
            return {};
        }
    }
    if (auto* combo = qobject_cast<const QComboBox*>(input)) {
        // The chosen row's ID counts, not the text displayed; with no row chosen the content is
        // empty.
        const QVariant id = combo->currentIndex() >= 0 ? combo->currentData(Qt::UserRole) : QVariant();
        return id.isValid() ? id.toString() : QString();
    }
    return {};
}

void FieldBinder::show(Entry& entry, const catalogue::Recordset* recordset)
{
    QVariant value;
    catalogue::FieldType type = catalogue::dbText;
    // Without a current record the value stays invalid, which empties the texts, unchecks the box
    // and deselects the list.
    if (recordset && recordset->absolutePosition() >= 0) {
        value = recordset->value(entry.field);
        type = recordset->fieldType(entry.field);
    }
    entry.loaded = value;
    QWidget* input = entry.input;
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        const QString text = displayText(value, type);
        // A value of the file shown in a locked box is never cut short by the box's
        // input limit (a regional date with its time can be longer).
        if (line->isReadOnly() && text.size() > line->maxLength())
            line->setMaxLength(static_cast<int>(text.size()));
        line->setText(text);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(input)) {
        text->setPlainText(value.toString());
    } else if (auto* check = qobject_cast<QCheckBox*>(input)) {
        check->setCheckState(value.isValid() && value.toBool() ? Qt::Checked : Qt::Unchecked);
    } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
        // An ID that has no row in the list gives -1, so nothing is selected.
        const int index = value.isValid() ? combo->findData(value.toInt(), Qt::UserRole) : -1;
        combo->setCurrentIndex(index);
        if (index < 0 && combo->isEditable())
            combo->setEditText(QString());
    }
    // Taken from the widget after filling, not from the value, so whatever the widget alters does
    // not count as a user's change. A null check box field shows as unchecked and is noted as "0";
    // left alone, it is not written back as false.
    entry.loadedContent = content(input);
}

void FieldBinder::load(const catalogue::Recordset* recordset)
{
    for (Entry& e : m_entries) {
        // Detached inputs keep their content and the value noted by their last load.
        if (e.attached)
            show(e, recordset);
    }
}

void FieldBinder::reselect(QWidget* lookupList)
{
    Entry* e = find(lookupList);
    auto* combo = qobject_cast<QComboBox*>(lookupList);
    if (!e || !e->attached || !combo)
        return;
    // The row is found by the loaded ID, since its index may differ after the items were re-read.
    // The content is noted anew so that this selection does not count as a change.
    const QVariant wanted = e->loaded;
    combo->setCurrentIndex(wanted.isValid() ? combo->findData(wanted.toInt(), Qt::UserRole) : -1);
    e->loadedContent = content(lookupList);
}

QVariant FieldBinder::loadedValue(const QWidget* input) const
{
    const Entry* e = find(input);
    return e ? e->loaded : QVariant();
}

bool FieldBinder::changed(const QWidget* input) const
{
    const Entry* e = find(input);
    return e && e->attached && content(input) != e->loadedContent;
}

void FieldBinder::writeChanged(catalogue::Recordset& recordset) const
{
    for (const Entry& e : m_entries) {
        // Unchanged fields are skipped, so a stored ID missing from its lookup list survives a
        // save of other fields.
        if (!e.attached || content(e.input) == e.loadedContent)
            continue;
        QVariant value;
        if (auto* line = qobject_cast<const QLineEdit*>(e.input))
            value = parseInput(line->text(), recordset.fieldType(e.field));
        else if (auto* text = qobject_cast<const QPlainTextEdit*>(e.input))
            value = parseInput(text->toPlainText(), recordset.fieldType(e.field));
        else if (auto* check = qobject_cast<const QCheckBox*>(e.input))
            value = check->checkState() == Qt::PartiallyChecked ? QVariant() : QVariant(check->isChecked());
        else if (auto* combo = qobject_cast<const QComboBox*>(e.input))
            value = combo->currentIndex() >= 0 ? combo->currentData(Qt::UserRole) : QVariant();
        // The noted content is not renewed here: changed() still answers true until the next load.
        recordset.setValue(e.field, value);
    }
}

} // namespace sdx::records
