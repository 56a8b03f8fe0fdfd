#pragma once

#include "cli/CliOptions.h"
#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <atomic>
#include <cstdio>

namespace tsl::cli {

// Runs the extraction over options.paths in order with the given suite and prints the
// results on out. Error reports go to the process-wide reporter (stderr by default).
// progress, when given, gets "file i of n" lines. A set stop flag ends the run at once.
// Returns kOk when every file was read, kSomeFileFailed otherwise.
int runFiles(const CliOptions& options, OfficeSuite& suite, std::FILE* out,
             std::FILE* progress = nullptr, const std::atomic<bool>* stop = nullptr);
// The same with the suites of the pool reading side by side; they are ended afterwards by the
// caller, so the last documents are left open.
int runFiles(const CliOptions& options, SuitePool& suites, std::FILE* out,
             std::FILE* progress = nullptr, const std::atomic<bool>* stop = nullptr);

}  // namespace tsl::cli
