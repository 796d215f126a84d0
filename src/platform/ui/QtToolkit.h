#pragma once

#include "platform/Toolkit.h"

#include <QMessageBox>

namespace sdx {

// The toolkit on Qt Widgets: the only place in the program that opens QMessageBox,
// QInputDialog and QFileDialog.
class QtToolkit : public Toolkit
{
public:
    QtToolkit() = default;
    ~QtToolkit() override;

    int msgBox(const QString& text, int buttonsAndIcon, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    FileDialogResult showOpen(const FileDialogRequest& request) override;
    int choose(const ChoiceRequest& request) override;
    std::optional<QString> browseForFolder(const QString& title, const QString& startFolder) override;

    void clipboardClear() override;
    void clipboardSetText(const QString& text) override;
    void beep() override;

    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer pointer) override;
    void doEvents() override;
    QPoint cursorPos() const override;

private:
    MousePointer m_pointer = MousePointer::Default;
};

// The mapping between the program's box codes and Qt's buttons, apart so it can be
// checked without showing a box.
// Line breaks as Qt shows them: "\n\r", "\r\n" and "\r" become "\n".
QString messageBoxDisplayText(const QString& text);
QMessageBox::StandardButtons messageBoxButtons(int buttonsAndIcon);
QMessageBox::Icon messageBoxIcon(int buttonsAndIcon);
// Default button: the first of the set, or the second/third with 256/512 added.
QMessageBox::StandardButton messageBoxDefaultButton(int buttonsAndIcon);
// The answer code (1 OK ... 7 No) for the button pressed; a box closed without a
// button (Escape) gives the set's cancelling answer.
int answerForButton(QMessageBox::StandardButton button, int buttonsAndIcon);
// The side bar of the folder browser: the home folder, then every mounted volume.
QList<QUrl> folderBrowserPlaces();

} // namespace sdx
