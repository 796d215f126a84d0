#pragma once

#include "platform/Toolkit.h"

#include <QCoreApplication>

#include <cstdio>

namespace sdx::bench {

// A toolkit for benchmarks, where no box is expected: a box that shows up anyway is
// counted and the first one printed, so the figures are not trusted; questions are
// answered No, everything else OK or cancelled.
class QuietToolkit : public Toolkit
{
public:
    int boxes = 0;

    int msgBox(const QString& text, int buttonsAndIcon, const QString&) override
    {
        if (boxes++ == 0)
            std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        return (buttonsAndIcon & mb::ButtonsMask) == mb::YesNo ? answer::No : answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    FileDialogResult showOpen(const FileDialogRequest&) override { return { 32755, {} }; }
    std::optional<QString> browseForFolder(const QString&, const QString&) override { return {}; }
    void clipboardClear() override { }
    void clipboardSetText(const QString&) override { }
    void beep() override { }
    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer pointer) override { m_pointer = pointer; }
    void doEvents() override { QCoreApplication::processEvents(); }
    QPoint cursorPos() const override { return { -1, -1 }; }

private:
    MousePointer m_pointer = MousePointer::Default;
};

} // namespace sdx::bench
