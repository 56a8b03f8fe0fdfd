#pragma once

#include <cstdint>

#include <sys/types.h>

namespace tsl {

// Resident memory of a process in bytes; 0 when it cannot be read (it ended).
int64_t residentBytes(pid_t pid) noexcept;

// What one suite may use ("SuiteMemoryLimitMB"; by default a quarter of the machine's memory).
// Past it the suite is ended and the file it was reading fails.
int64_t suiteMemoryLimitMB();

}  // namespace tsl
