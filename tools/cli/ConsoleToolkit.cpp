/*
 * Stands in for message boxes and dialogs where there is no window: msgBox and inputBox send their
 * text through print to stderr, and an answer is returned at once, so nothing waits for the user.
 * The object is registered as the toolkit for its lifetime, and its two callbacks may be left
 * unset.
 */
#include "ConsoleToolkit.h"

#include <QTextStream>

#include <cstdio>

ConsoleToolkit::ConsoleToolkit()
{
    sdx::setToolkit(this);
}

ConsoleToolkit::~ConsoleToolkit()
{
    // Clears the registration without restoring an earlier toolkit, so the lifetimes of two such
    // objects must not overlap.
    sdx::setToolkit(nullptr);
}

void ConsoleToolkit::print(const QString& line)
{
    if (beforeOutput)
        beforeOutput();
    // Pushes out buffered stdout first, so that on a shared terminal the message follows what was
    // printed before it.
    std::fflush(stdout);
    QTextStream(stderr) << line << '\n';
}

int ConsoleToolkit::msgBox(const QString& text, int buttonsAndIcon, const QString& title)
{
    const QString about = subject ? subject() : QString();
    print((title.isEmpty() ? sdx::kAppTitle : title) + QStringLiteral(": ")
        + (about.isEmpty() ? QString() : about + QStringLiteral(": ")) + text);
    switch (buttonsAndIcon & sdx::mb::ButtonsMask) {
    case sdx::mb::YesNo:
    case sdx::mb::YesNoCancel:
        return sdx::answer::No;
    case sdx::mb::OkCancel:
    case sdx::mb::RetryCancel:
        return sdx::answer::Cancel;
    case sdx::mb::AbortRetryIgnore:
        return sdx::answer::Ignore;
    default:
        return sdx::answer::Ok;
    }
}

std::optional<QString> ConsoleToolkit::inputBox(const QString& prompt, const QString& title, const QString&)
{
    print((title.isEmpty() ? sdx::kAppTitle : title) + QStringLiteral(": ") + prompt + QStringLiteral(" (no answer)"));
    return std::nullopt;
}

sdx::FileDialogResult ConsoleToolkit::showOpen(const sdx::FileDialogRequest&)
{
    return { 32755, {} };
}

std::optional<QString> ConsoleToolkit::browseForFolder(const QString&, const QString&)
{
    return std::nullopt;
}
