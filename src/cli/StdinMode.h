#pragma once

#include "cli/CliOptions.h"

namespace tsl::cli {

// Scans all of standard input as one cell text in a run of its own and prints the addresses.
int runStdinMode(const CliOptions& options);

}  // namespace tsl::cli
