#include "records/ui/FieldCheckWiring.h"

#include "catalogue/Recordset.h"
#include "catalogue/Schema.h"
#include "platform/AppError.h"
#include "platform/ErrorReporting.h"
#include "platform/Toolkit.h"
#include "records/FieldChecks.h"
#include "records/ui/RecordPage.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace sdx::records {
namespace {

constexpr int kTextBoxes = 20;

// The keystroke filter, the value check on leaving and select-all on entering, for
// every text box of the record page. The regional settings are read at every event,
// so a change of them counts at once.
class FieldCheckFilter : public QObject
{
public:
    explicit FieldCheckFilter(RecordPage& page)
        : QObject(&page)
        , m_page(page)
    {
        setObjectName(QStringLiteral("FieldChecks"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        if (!box)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return txtFields_KeyPress(box, *static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            txtFields_GotFocus(box);
            break;
        case QEvent::FocusOut:
            txtFields_LostFocus(box, static_cast<QFocusEvent*>(event)->reason());
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The field's type from the window's record set; before a catalogue is open, from
    // the table the set will show. A field neither knows throws.
    int fieldType(const QString& field) const
    {
        if (const catalogue::Recordset* rs = m_page.recordset()) {
            for (const QString& name : rs->fieldNames()) {
                if (name.compare(field, Qt::CaseInsensitive) == 0)
                    return rs->fieldType(name);
            }
        } else if (const catalogue::FieldDef* def = catalogue::tabData().field(field)) {
            return def->type;
        }
        throw AppError(3265, QStringLiteral("Item not found in this collection."));
    }

    // True when the key is eaten.
    bool txtFields_KeyPress(QWidget* box, const QKeyEvent& key)
    {
        const QString text = key.text();
        // Keys without a character (arrows, Delete, function keys) are not typed
        // characters and pass untouched.
        if (text.isEmpty() || text == QStringLiteral("\x7f"))
            return false;
        const QString field = m_page.fieldOfInput(box);
        if (field.isEmpty())
            return false;
        const int typed = text.at(0).unicode();
        int result = typed;
        runStep(kOopsText, QStringLiteral("txtFields_KeyPress"),
            [&] { result = ifCheckKey(fieldType(field), typed, QLocale()); });
        return result == 0;
    }

    static void txtFields_GotFocus(QWidget* box)
    {
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->setSelection(0, static_cast<int>(line->text().size()));
        else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
            text->selectAll();
    }

    static bool changedByUser(const QWidget* box, QString& text)
    {
        if (auto* line = qobject_cast<const QLineEdit*>(box)) {
            text = line->text();
            return line->isModified();
        }
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(box)) {
            text = plain->toPlainText();
            return plain->document()->isModified();
        }
        return false;
    }

    void txtFields_LostFocus(QWidget* box, Qt::FocusReason reason)
    {
        // Another window taking the focus (a message box, another program) or a
        // context menu is not leaving the box.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        QString text;
        if (!changedByUser(box, text) || text.isEmpty())
            return;
        const QString field = m_page.fieldOfInput(box);
        if (field.isEmpty())
            return;
        QString message;
        runStep(kOopsText, QStringLiteral("txtFields_LostFocus"),
            [&] { message = sfCheckFieldValue(fieldType(field), text, QLocale()); });
        if (message.isEmpty())
            return;
        toolkit().msgBox(message, mb::OkOnly + mb::Exclamation, QStringLiteral("Sonduvex32 Wrong character"));
        // Back into the box once the focus change that is under way has ended.
        QPointer<QWidget> target(box);
        QTimer::singleShot(0, box, [target] {
            if (target)
                target->setFocus(Qt::OtherFocusReason);
        });
    }

    RecordPage& m_page;
};

} // namespace

void installFieldChecks(RecordPage& page)
{
    auto* filter = new FieldCheckFilter(page);
    for (int i = 0; i < kTextBoxes; ++i) {
        if (QWidget* box = page.textBox(i))
            box->installEventFilter(filter);
    }
}

} // namespace sdx::records
