#pragma once

#include "cli/io/Output.h"

#include <QString>

// What the tool says on standard error, and how it ends when standard output fails.
namespace tsl::cli {

// Says text on standard error as one line, after the program's name: "tessaloom-extract:
// PATH: reason".
void complain(const QString& text);
// text with its line breaks (and the blanks around them) made single blanks.
QString oneLine(const QString& text);

// Prints text (help, version) on standard output: kOk, or kWriteFailed with a message.
int printText(const QString& text);
// Says that standard output is closed; returns kWriteFailed.
int stdoutClosed();
// The status for an output that failed: quietly kBrokenPipe when its reader went away (as
// any filter ends), else kWriteFailed with a message.
int outputFailed(const Output& output);

}  // namespace tsl::cli
