#pragma once

#include <sys/types.h>

// Suite processes must not outlive us, also when we are interrupted.
namespace tsl {

// Records / forgets the process group of a running suite.
void registerSuiteProcessGroup(pid_t pgid) noexcept;
void forgetSuiteProcessGroup(pid_t pgid) noexcept;

// Kills every recorded suite process group. Async-signal-safe.
void killAllSuiteProcessGroups() noexcept;

// On SIGINT / SIGTERM / SIGHUP: kill the suites, then die of the same signal.
void installSuiteSignalHandlers();

}  // namespace tsl
