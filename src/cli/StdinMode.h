#pragma once

#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"
#include "results/RecordWriter.h"

#include <atomic>

namespace tsl::cli {

// Scans all of standard input as one cell text in a run of its own and writes the
// addresses (international ones too with international). stop and wakeFd end the reading and
// the scan early.
// Returns kOk, kSomeFileFailed when standard input cannot be read, or kWriteFailed.
int runStdinMode(RecordWriter& writer, Output& output, const std::atomic<bool>* stop = nullptr,
                 int wakeFd = -1, bool international = false);

}  // namespace tsl::cli
