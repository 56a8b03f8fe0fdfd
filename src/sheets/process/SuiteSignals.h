#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Suite processes must not outlive us, also when we are interrupted, and what they leave
// behind (pipe sockets and their folder, profile lock) goes with them.
namespace tsl {

// Records the process group of a running suite, with what it leaves when killed: its pipes'
// socket files, then their folder (removed once empty). Returns false when no slot is free
// (the caller must not start the suite then).
bool registerSuiteProcessGroup(pid_t pgid, const QStringList& leftovers) noexcept;
// Forgets a group before its leader is reaped: once this returns, nothing here signals it
// any more (a handler busy with it is waited out).
void forgetSuiteProcessGroup(pid_t pgid) noexcept;
// Sends sig to the group if it is still recorded, i.e. its leader not yet reaped (a reaped
// leader's id may already belong to someone else). Safe from any thread.
bool signalSuiteProcessGroup(pid_t pgid, int sig) noexcept;

// A file to remove should we be ended by a signal (the profile lock).
bool registerLeftoverFile(const QString& path) noexcept;
void forgetLeftoverFile(const QString& path) noexcept;

// Kills every recorded suite process group and removes their sockets and the recorded
// leftover files (only files of our own, and folders only when empty). Async-signal-safe.
void killAllSuiteProcessGroups() noexcept;

// On SIGINT / SIGTERM / SIGHUP: kill the suites, clean up, then die of the same signal.
void installSuiteSignalHandlers();

}  // namespace tsl
