#pragma once

#include <cstdint>

#include <sys/types.h>

namespace tsl {

// Resident memory of a process in bytes; 0 when it cannot be read (it ended).
int64_t residentBytes(pid_t pid) noexcept;

// The least a setting may ask for, and the least a suite gets by default (below it a suite is
// restarted before nearly every file).
constexpr int64_t kSuiteMemoryMinimumMB = 64;
constexpr int64_t kSuiteMemoryDefaultFloorMB = 256;

// What one suite may use ("SuiteMemoryLimitMB", from the minimum up to the machine's memory; by
// default a quarter of the machine's memory shared by the pool's `suites`, at least the
// floor). Past it the suite is ended and the file it was reading fails.
int64_t suiteMemoryLimitMB(int suites);

}  // namespace tsl
