/*
 * Decides whether the main window may close, testing the skip flag, the reason, the user's answer
 * and the busy flag in that order.
 */
#include "shell/ClosePolicy.h"

#include "platform/Globals.h"
#include "platform/Toolkit.h"

namespace sdx::shell {

bool fCloseRequestGranted(int reason, bool skipConfirmation)
{
    if (skipConfirmation)
        return true;
    if (reason != closeReason::User && reason != closeReason::Program)
        return true;

    Toolkit& tk = toolkit();
    const int answer = tk.msgBox(
        QString::fromLatin1(kExitQuestion), mb::YesNo + mb::Question, QString::fromLatin1(kExitQuestionTitle));
    if (answer != answer::Yes)
        return false;
    // Read after the question, so a No ends the request without the busy message.
    if (gbBusy) {
        tk.msgBox(QString::fromLatin1(kBusyRefusal), mb::Exclamation, kAppTitle);
        return false;
    }
    return true;
}

} // namespace sdx::shell
