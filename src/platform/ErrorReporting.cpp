/*
 * Shows AppErrors in message boxes and lets a failed step be retried, skipped or used to end a
 * run. runSteps hands its steps in order to runStep, which calls fErrorBox when one throws and
 * acts on the button returned. fErrorBox also fills the single last error record that the lastErr
 * functions read; it stays until the next fErrorBox or clearLastError. reportTrapped leaves that
 * record alone.
 */
#include "platform/ErrorReporting.h"

#include "platform/Toolkit.h"

namespace sdx {
namespace {

struct LastError
{
    int number = 0;
    QString description;
    QString text;
    QString source;
};

LastError g_lastError;

constexpr int kRecordWindowButtons = mb::AbortRetryIgnore + mb::Exclamation;

} // namespace

QString composeTrapped(const AppError& error, const QString& tag)
{
    return error.description() + tag;
}

void reportTrapped(const AppError& error, const QString& tag)
{
    toolkit().msgBox(composeTrapped(error, tag), mb::OkOnly, kAppTitle);
}

QString deviceGroupMessage(const QString& composed)
{
    // "Disk full( modX.Save)" becomes "Disk full !  ". Without a parenthesis the whole text is
    // kept; one inside the description itself cuts there.
    const qsizetype paren = composed.indexOf(QLatin1Char('('));
    return (paren < 0 ? composed : composed.left(paren)) + QStringLiteral(" !  ");
}

int fErrorBox(const QString& message, const QString& source, int buttonsAndIcon, const AppError& error)
{
    Toolkit& tk = toolkit();
    const MousePointer before = tk.mousePointer();
    const bool remembered = before != MousePointer::Default;
    if (remembered)
        tk.setMousePointer(MousePointer::Default);

    // Filled before the box opens, so the record is already current while the box waits for its
    // answer.
    g_lastError = { error.number(), error.description(), message, source };

    const QString text = message + QStringLiteral("\n\r\n\r") + error.description();
    const int answer = tk.msgBox(text, buttonsAndIcon, kAppTitle);

    if (remembered)
        tk.setMousePointer(before);
    // Abort ends the run, so a busy pointer restored just above must not stay.
    if (answer == answer::Abort)
        tk.setMousePointer(MousePointer::Default);
    return answer;
}

int lastErrNumber()
{
    return g_lastError.number;
}
QString lastErrDescription()
{
    return g_lastError.description;
}
QString lastErrText()
{
    return g_lastError.text;
}
QString lastErrSource()
{
    return g_lastError.source;
}
void clearLastError()
{
    g_lastError = {};
}

StepsResult runStep(const QString& message, const QString& source, const Step& step)
{
    // Retry runs the whole step from its start, so a step must bear repetition after a partial
    // run. Exceptions other than AppError pass through to the caller.
    for (;;) {
        try {
            step();
            return StepsResult::Completed;
        } catch (const AppError& error) {
            const int answer = fErrorBox(message, source, kRecordWindowButtons, error);
            if (answer == answer::Retry)
                continue;
            // A skipped step counts as Completed, so the caller cannot tell it from one that
            // succeeded.
            if (answer == answer::Ignore)
                return StepsResult::Completed;
            return StepsResult::Aborted;
        }
    }
}

StepsResult runSteps(const QString& message, const QString& source, std::initializer_list<Step> steps)
{
    for (const Step& step : steps) {
        if (runStep(message, source, step) == StepsResult::Aborted)
            return StepsResult::Aborted;
    }
    return StepsResult::Completed;
}

} // namespace sdx
