#pragma once

#include "cli/options/CliOptions.h"

namespace tsl::cli {

// Runs a command that reads and prints (Stdin, Files, ListFiles, Merge) and gives its exit
// status: the mode's own, kWriteFailed when standard output could not be written (with a
// message), or 128 + n when signal n stopped it.
int runCommand(const CliOptions& options);

// Puts /dev/null where standard input, output or error is closed. False when standard
// output was closed.
bool holdStandardDescriptors();

}  // namespace tsl::cli
