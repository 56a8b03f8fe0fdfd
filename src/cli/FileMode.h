#pragma once

#include "cli/CliOptions.h"

namespace tsl::cli {

// Runs the extraction over options.paths through the office suite.
int runFileMode(const CliOptions& options);

}  // namespace tsl::cli
