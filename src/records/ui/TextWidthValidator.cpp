/*
 * Cuts an overlong text to its field's width during validation instead of rejecting it, looking
 * the field up by name on each call.
 */
#include "records/ui/TextWidthValidator.h"

#include "catalogue/Schema.h"
#include "catalogue/TextWidth.h"

#include <QLineEdit>

namespace sdx::records {

TextWidthValidator::TextWidthValidator(const QString& field, QObject* parent)
    : QValidator(parent)
    , m_field(field)
{
}

QValidator::State TextWidthValidator::validate(QString& input, int& pos) const
{
    const catalogue::FieldDef* def = catalogue::tabData().field(m_field);
    if (def && !catalogue::fitsWidth(*def, input)) {
        input = catalogue::cutToWidth(*def, input);
        // The cut can leave the cursor past the end: position 10 in a text cut to 8 becomes 8.
        pos = std::min(pos, static_cast<int>(input.size()));
    }
    return Acceptable;
}

void applyFieldWidth(QLineEdit& box, const QString& field)
{
    const catalogue::FieldDef* def = catalogue::tabData().field(field);
    if (!def || def->type != catalogue::dbText || def->size == 0)
        return;
    box.setMaxLength(catalogue::utf16Bound(*def));
    // setValidator takes no ownership; the box as parent deletes the validator.
    box.setValidator(new TextWidthValidator(def->name, &box));
}

} // namespace sdx::records
