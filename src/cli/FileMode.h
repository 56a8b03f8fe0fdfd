#pragma once

#include "cli/Interruption.h"
#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"

namespace tsl::cli {

// Files and ListFiles: builds the whole list of files, then lists the shard's part or runs
// the extraction over it through our own suite, shut down before returning.
int runFileMode(const CliOptions& options, Output& output, Interruption& interruption);

}  // namespace tsl::cli
