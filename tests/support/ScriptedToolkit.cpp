/*
 * Plays the user's part towards the dialogs: a call records what was asked, then hands out the
 * front of the matching answer queue, which the test has to fill beforehand. With an empty queue
 * the call still returns at once, mostly with a cancel or refusal, and the test is marked failed,
 * so the code under test runs on instead of waiting for a click.
 */
#include "support/ScriptedToolkit.h"

#include <gtest/gtest.h>

namespace sdx::test {

ScriptedToolkit::ScriptedToolkit()
{
    setToolkit(this);
}

ScriptedToolkit::~ScriptedToolkit()
{
    setToolkit(nullptr);
}

QStringList ScriptedToolkit::boxTexts() const
{
    QStringList texts;
    for (const Box& box : m_boxes)
        texts << box.text;
    return texts;
}

// Empties the records only: answers still queued stay and serve the next dialogs, and the doEvents
// count and the clipboard text are kept too.
void ScriptedToolkit::clear()
{
    m_boxes.clear();
    m_openRequests.clear();
    m_choiceRequests.clear();
    m_inputPrompts.clear();
    m_folderTitles.clear();
    m_beeps = 0;
}

// An answer left over means that a dialog the test expected never came up.
bool ScriptedToolkit::allAnswersUsed() const
{
    return m_boxAnswers.empty() && m_inputAnswers.empty() && m_openAnswers.empty() && m_folderAnswers.empty()
        && m_choiceAnswers.empty();
}

int ScriptedToolkit::msgBox(const QString& text, int buttonsAndIcon, const QString& title)
{
    Box box { text, buttonsAndIcon, title.isEmpty() ? kAppTitle : title };
    // The order matters: the hook finds its own box in boxes(), and since the queue is looked at
    // only afterwards, it can still queue the answer to this very box.
    m_boxes << box;
    if (onBox)
        onBox(box);
    if (m_boxAnswers.empty()) {
        // The mask drops the icon bits. A box with OK alone leaves nothing to choose, so it may go
        // unanswered without failing the test.
        const int buttons = buttonsAndIcon & mb::ButtonsMask;
        if (buttons != mb::OkOnly)
            ADD_FAILURE() << "unanswered message box: " << text.toStdString();
        switch (buttons) {
        case mb::YesNo:
        case mb::YesNoCancel:
            return answer::No;
        case mb::AbortRetryIgnore:
            return answer::Abort;
        case mb::OkCancel:
        case mb::RetryCancel:
            return answer::Cancel;
        default:
            return answer::Ok;
        }
    }
    const int result = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return result;
}

std::optional<QString> ScriptedToolkit::inputBox(const QString& prompt, const QString&, const QString&)
{
    m_inputPrompts << prompt;
    if (m_inputAnswers.empty()) {
        ADD_FAILURE() << "unanswered input box: " << prompt.toStdString();
        return std::nullopt;
    }
    // take() keeps a cancelled box (nullopt) apart from an empty text that was entered.
    const std::optional<QString> result = m_inputAnswers.front().take();
    m_inputAnswers.pop_front();
    return result;
}

FileDialogResult ScriptedToolkit::showOpen(const FileDialogRequest& request)
{
    m_openRequests << request;
    if (m_openAnswers.empty()) {
        ADD_FAILURE() << "unanswered file dialog: " << request.title.toStdString();
        // The same result that answerOpenCancel() queues, so the caller sees a cancelled dialog.
        return { 32755, {} };
    }
    auto result = m_openAnswers.front();
    m_openAnswers.pop_front();
    return result;
}

int ScriptedToolkit::choose(const ChoiceRequest& request)
{
    m_choiceRequests << request;
    if (m_choiceAnswers.empty()) {
        ADD_FAILURE() << "unanswered choice dialog: " << request.prompt.toStdString();
        return -1;
    }
    const int result = m_choiceAnswers.front();
    m_choiceAnswers.pop_front();
    return result;
}

std::optional<QString> ScriptedToolkit::browseForFolder(const QString& title, const QString&)
{
    m_folderTitles << title;
    if (m_folderAnswers.empty()) {
        ADD_FAILURE() << "unanswered folder dialog: " << title.toStdString();
        return std::nullopt;
    }
    const std::optional<QString> result = m_folderAnswers.front().take();
    m_folderAnswers.pop_front();
    return result;
}

void ScriptedToolkit::doEvents()
{
    // Counted before the hook runs, so a hook reading doEventsCalls() gets 1 during the first
    // call.
    ++m_doEvents;
    if (onDoEvents)
        onDoEvents();
}

} // namespace sdx::test
