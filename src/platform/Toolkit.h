#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

namespace sdx {

inline const QString kAppTitle = QStringLiteral("Sonduvex32");

// Buttons-and-icon codes of a message box, added together as the program passes them.
namespace mb {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int ButtonsMask = 7;
inline constexpr int IconMask = 112;
} // namespace mb

// Answers of a message box.
namespace answer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace answer

enum class MousePointer { Default, Hourglass };

// An open-file dialog. The filter uses the program's own form:
// "Description (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*".
struct FileDialogRequest
{
    QString title;
    QString filter;
    QString fileName; // preset file name or path
    QString initialDir;
    QString defaultExt; // ".MDB"
    bool mustExist = true;
    // Lists only files the user may run (and folders to get to them): the program's
    // "Program (*.exe)|*.exe" on a system where programs have no extension.
    bool executablesOnly = false;
};

struct FileDialogResult
{
    int error = 0; // 0, or 32755 when the user cancelled
    QString fileName; // chosen path, '/' separators
};

// A small dialog of named choices and Cancel, for a question whose answers a Yes and a
// No would not name. Each choice has a caption (with its access key) and one line
// saying what it means.
struct Choice
{
    QString caption;
    QString description;
};

struct ChoiceRequest
{
    QString title; // empty: the application title
    QString prompt;
    QList<Choice> choices;
};

// Every modal interaction and every desktop service the program uses goes through
// this one interface, so tests can answer each box and read each text, title and icon.
class Toolkit
{
public:
    virtual ~Toolkit() = default;

    // Shows a message box; title empty means the application title. Returns the answer.
    virtual int msgBox(const QString& text, int buttonsAndIcon = mb::OkOnly, const QString& title = {}) = 0;
    // Returns the typed text, or nothing when cancelled.
    virtual std::optional<QString> inputBox(
        const QString& prompt, const QString& title, const QString& defaultText = {})
        = 0;
    virtual FileDialogResult showOpen(const FileDialogRequest& request) = 0;
    // The index of the choice taken, or -1 when cancelled. A toolkit that cannot show
    // the dialog (a console) cancels.
    virtual int choose(const ChoiceRequest& request)
    {
        (void)request;
        return -1;
    }
    // Folder picker limited to folders; nothing when cancelled.
    virtual std::optional<QString> browseForFolder(const QString& title, const QString& startFolder = {}) = 0;

    virtual void clipboardClear() = 0;
    // Puts plain text on the clipboard; throws AppError (err::ClipboardUnavailable)
    // when the clipboard would not take it.
    virtual void clipboardSetText(const QString& text) = 0;
    virtual void beep() = 0;

    virtual MousePointer mousePointer() const = 0;
    virtual void setMousePointer(MousePointer pointer) = 0;
    // Hands pending window events to the window system (inside long loops).
    virtual void doEvents() = 0;
    // Mouse pointer position in screen pixels.
    virtual QPoint cursorPos() const = 0;
};

// The one toolkit of the process. Set by the program at start and by tests.
Toolkit& toolkit();
void setToolkit(Toolkit* toolkit);

} // namespace sdx
