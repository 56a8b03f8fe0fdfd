#pragma once

#include <QString>

#include <cstdint>

#include <sys/types.h>

namespace tsl {

// Resident memory of a process in bytes; 0 when it cannot be read (it ended).
int64_t residentBytes(pid_t pid) noexcept;

// The least a setting may ask for, and the least a suite gets by default (below it a suite is
// restarted before nearly every file).
constexpr int64_t kSuiteMemoryMinimumMB = 64;
constexpr int64_t kSuiteMemoryDefaultFloorMB = 256;

// The memory limit of the control group we run in, in bytes: the lowest memory.max (cgroup
// v2) or memory.limit_in_bytes (v1) of our group and the groups above it, as a container, a
// Slurm task or a systemd unit sets it; 0 when none is set or none can be read. procSelf and
// mountRoot let a test hand it a made-up /proc/self and a folder the mount points lie under.
int64_t cgroupMemoryLimitBytes(const QString& procSelf = QStringLiteral("/proc/self"),
                               const QString& mountRoot = QString());

// The memory there is for us: the machine's, or the control group's limit where it is lower.
int64_t availableMemoryMB();

// What one suite may use ("SuiteMemoryLimitMB", from the minimum up to the memory there is;
// by default a quarter of it, see availableMemoryMB, shared by the pool's `suites`, at least
// the floor). Past it the suite is ended and the file it was reading fails.
int64_t suiteMemoryLimitMB(int suites);

}  // namespace tsl
