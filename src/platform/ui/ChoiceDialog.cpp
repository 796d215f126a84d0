/*
 * Builds a modal dialog from a request, runs it and turns the way it closed into an index. Each
 * choice's button stores its own index in a local variable and accepts the dialog, while Cancel
 * rejects it. The variable therefore counts only after an accept, and an empty list of choices can
 * give only -1.
 */
#include "platform/ui/ChoiceDialog.h"

#include "platform/ui/TitleRoom.h"

#include <QCommandLinkButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sdx {

int showChoiceDialog(QWidget* parent, const ChoiceRequest& request)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgChoice"));
    dialog.setWindowTitle(request.title.isEmpty() ? kAppTitle : request.title);
    auto* layout = new QVBoxLayout(&dialog);
    // The dialog is as large as its texts need, at the desktop's font.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* prompt = new QLabel(request.prompt, &dialog);
    prompt->setObjectName(QStringLiteral("lblChoicePrompt"));
    prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(prompt);

    int chosen = -1;
    for (int i = 0; i < request.choices.size(); ++i) {
        const Choice& choice = request.choices.at(i);
        auto* button = new QCommandLinkButton(choice.caption, choice.description, &dialog);
        button->setObjectName(QStringLiteral("cmdChoice_%1").arg(i));
        button->setAccessibleDescription(choice.description);
        // The index is captured by value because the loop goes on changing it; the references stay
        // valid because exec() returns before both locals end.
        QObject::connect(button, &QAbstractButton::clicked, &dialog, [&dialog, &chosen, i] {
            chosen = i;
            dialog.accept();
        });
        layout->addWidget(button);
        if (i == 0) {
            button->setDefault(true);
            button->setFocus();
        }
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdChoiceCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes after the title and the layout are set, since it reads both.
    keepTitleUncut(dialog);

    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return chosen;
}

} // namespace sdx
