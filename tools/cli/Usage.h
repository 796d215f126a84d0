#pragma once

#include <QString>

// The usage of sonduvex-cli and of each of its commands, in one place, so that --help,
// the usage errors and the manual page say the same.
namespace sdx::cli {

// Every command's synopsis and options, as --help prints it.
QString programUsage();
// One command's synopsis and options; empty for an unknown command.
QString commandUsage(const QString& command);
// The program's version, as --version prints it ("sonduvex-cli 2.50.0.47").
QString versionText();

// Whether an argument is an option ("-0", "--catalogue"): everything that starts with
// a minus sign but "-" itself. "--" ends the options; what follows is never one.
bool isOption(const QString& argument);
inline const QString kEndOfOptions = QStringLiteral("--");

// A usage error of a command: "sonduvex-cli COMMAND: TEXT" and the command's usage on
// standard error. Returns the exit status of a usage error, 2.
int usageError(const QString& command, const QString& text);

} // namespace sdx::cli
