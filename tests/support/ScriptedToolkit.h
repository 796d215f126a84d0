#pragma once

#include "platform/ErrorNumbers.h"
#include "platform/Toolkit.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

namespace sdx::test {

// A toolkit for tests: every box is recorded (text, title, code) and answered from a
// queue. A box shown with nothing queued fails the test and answers OK / No / cancel.
class ScriptedToolkit : public Toolkit
{
public:
    struct Box
    {
        QString text;
        int code = 0;
        QString title;
        int icon() const { return code & mb::IconMask; }
        int buttons() const { return code & mb::ButtonsMask; }
    };

    ScriptedToolkit(); // installs itself as the process toolkit
    ~ScriptedToolkit() override;

    // Queued answers, used in order.
    void answerBox(int answer) { m_boxAnswers.push_back(answer); }
    void answerInput(std::optional<QString> text)
    {
        m_inputAnswers.push_back({ text.has_value(), text.value_or(QString()) });
    }
    void answerOpen(FileDialogResult result) { m_openAnswers.push_back(std::move(result)); }
    void answerOpenCancel() { m_openAnswers.push_back({ 32755, {} }); }
    // The index of the choice taken, -1 for Cancel.
    void answerChoice(int index) { m_choiceAnswers.push_back(index); }
    void answerFolder(std::optional<QString> folder)
    {
        m_folderAnswers.push_back({ folder.has_value(), folder.value_or(QString()) });
    }

    // Called when a box is shown, after it was recorded (to act "while it is open").
    std::function<void(const Box&)> onBox;

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList boxTexts() const;
    const QList<FileDialogRequest>& openRequests() const { return m_openRequests; }
    const QList<ChoiceRequest>& choiceRequests() const { return m_choiceRequests; }
    QStringList inputPrompts() const { return m_inputPrompts; }
    QStringList folderTitles() const { return m_folderTitles; }
    int beeps() const { return m_beeps; }
    QString clipboard() const { return m_clipboard; }
    int doEventsCalls() const { return m_doEvents; }
    std::function<void()> onDoEvents;
    void clear();
    // True when every queued answer was used.
    bool allAnswersUsed() const;

    QPoint cursor { -1000, -1000 };

    int msgBox(const QString& text, int buttonsAndIcon, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    FileDialogResult showOpen(const FileDialogRequest& request) override;
    int choose(const ChoiceRequest& request) override;
    std::optional<QString> browseForFolder(const QString& title, const QString& startFolder) override;
    void clipboardClear() override { m_clipboard.clear(); }
    void clipboardSetText(const QString& text) override
    {
        if (clipboardFails)
            throw AppError(err::ClipboardUnavailable, QStringLiteral("Can't open Clipboard"));
        m_clipboard = text;
    }
    // A clipboard that will not take text (another program holds it).
    bool clipboardFails = false;
    void beep() override { ++m_beeps; }
    MousePointer mousePointer() const override { return m_pointer; }
    void setMousePointer(MousePointer pointer) override { m_pointer = pointer; }
    void doEvents() override;
    QPoint cursorPos() const override { return cursor; }

private:
    // A queued text answer; given false stands for cancel. (Kept as a plain pair: GCC's
    // -O3 flow analysis misreads a deque of std::optional<QString>.)
    struct TextAnswer
    {
        bool given = false;
        QString text;
        std::optional<QString> take() const { return given ? std::optional<QString>(text) : std::nullopt; }
    };
    QList<Box> m_boxes;
    std::deque<int> m_boxAnswers;
    std::deque<TextAnswer> m_inputAnswers;
    std::deque<FileDialogResult> m_openAnswers;
    std::deque<TextAnswer> m_folderAnswers;
    QList<FileDialogRequest> m_openRequests;
    std::deque<int> m_choiceAnswers;
    QList<ChoiceRequest> m_choiceRequests;
    QStringList m_inputPrompts;
    QStringList m_folderTitles;
    int m_beeps = 0;
    int m_doEvents = 0;
    QString m_clipboard;
    MousePointer m_pointer = MousePointer::Default;
    Toolkit* m_previous = nullptr;
};

} // namespace sdx::test
