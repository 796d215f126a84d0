#pragma once

#include "platform/AppError.h"

#include <QString>

#include <functional>
#include <initializer_list>

namespace sdx {

// --- Standard trap -----------------------------------------------------------------
// The routine's message is the error's text followed directly by its source tag,
// e.g. "Permission denied( modSonduvex.ShowLyrics)", in an OK box titled "Sonduvex32".
QString composeTrapped(const AppError& error, const QString& tag);
void reportTrapped(const AppError& error, const QString& tag);

// Device-group form: the composed message cut before its first "(", then " !  ".
QString deviceGroupMessage(const QString& composed);

// --- fErrorBox and the last error record ------------------------------------------
// Shows text, two line breaks (each "\n\r"), the error's description; title
// "Sonduvex32"; keeps the last error record. Returns the answer.
int fErrorBox(const QString& message, const QString& source, int buttonsAndIcon, const AppError& error);

int lastErrNumber();
QString lastErrDescription();
QString lastErrText();
QString lastErrSource();
void clearLastError();

// --- Step runner of the record windows ---------------------------------------------
// Runs the steps in order. A step that throws AppError is reported through fErrorBox
// (message, source, Abort/Retry/Ignore with the exclamation icon): Retry runs it
// again, Ignore goes on with the next step, Abort ends the run.
enum class StepsResult { Completed, Aborted };

using Step = std::function<void()>;
StepsResult runSteps(const QString& message, const QString& source, std::initializer_list<Step> steps);

// The same for a single step.
StepsResult runStep(const QString& message, const QString& source, const Step& step);

inline const QString kOopsText = QStringLiteral("oops! it's not a feature, it's a bug");

} // namespace sdx
