#pragma once

#include "cli/CliOptions.h"

namespace tsl::cli {

// Runs a command that reads and prints (Stdin, Files, ListFiles, Merge) and gives its exit
// status: the mode's own, kWriteFailed when standard output could not be written (with a
// message), or 128 + n when signal n stopped it.
int runCommand(const CliOptions& options);

// Puts /dev/null where standard input, output or error is closed. False when standard
// output was closed.
bool holdStandardDescriptors();
// Says that standard output is closed; returns kWriteFailed.
int stdoutClosed();

// Says text on standard error as one line, after the program's name: "tessaloom-extract:
// PATH: reason".
void complain(const QString& text);
// text with its line breaks (and the blanks around them) made single blanks.
QString oneLine(const QString& text);

// Prints text (help, version) on standard output: kOk, or kWriteFailed with a message.
int printText(const QString& text);

}  // namespace tsl::cli
