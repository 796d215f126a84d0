#pragma once

#include "platform/Toolkit.h"

#include <functional>

// The toolkit of sonduvex-cli, which has no window: every message box is printed to
// stderr ("Sonduvex32: text") and answered without asking: OK, No, Cancel, or Ignore
// for Abort/Retry/Ignore so that a batch run goes on. Dialogs are cancelled.
class ConsoleToolkit : public sdx::Toolkit
{
public:
    ConsoleToolkit(); // installs itself as the process toolkit
    ~ConsoleToolkit() override;
    ConsoleToolkit(const ConsoleToolkit&) = delete;
    ConsoleToolkit& operator=(const ConsoleToolkit&) = delete;

    // Runs before a box is printed (to end a progress line).
    std::function<void()> beforeOutput;
    // The file or folder the command is working on; a box is printed as
    // "Sonduvex32: <subject>: text" while it is not empty, so every failure line says
    // which file it concerns.
    std::function<QString()> subject;

    int msgBox(const QString& text, int buttonsAndIcon, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    sdx::FileDialogResult showOpen(const sdx::FileDialogRequest& request) override;
    std::optional<QString> browseForFolder(const QString& title, const QString& startFolder) override;
    void clipboardClear() override { }
    void clipboardSetText(const QString&) override { }
    void beep() override { }
    sdx::MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(sdx::MousePointer pointer) override { m_pointer = pointer; }
    void doEvents() override { }
    QPoint cursorPos() const override { return {}; }

private:
    void print(const QString& line);

    sdx::MousePointer m_pointer = sdx::MousePointer::Default;
};
