#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The system refusing us a thread, a process, a descriptor or memory: the session's limits
// (ulimit -u, -n, -v) or the machine's. Nothing of a run goes on well without them, so a run
// ends at the first refusal with one message instead of failing file after file.
namespace tsl {

class OutOfResources : public std::runtime_error {
public:
    explicit OutOfResources(const QString& description);
};

// True for an errno that is such a refusal: EAGAIN (fork, a thread's start), ENOMEM, EMFILE,
// ENFILE.
bool isResourceError(int error) noexcept;

// Throws OutOfResources naming what could not be made: "WHAT could not be made (REASON)".
[[noreturn]] void throwOutOfResources(const QString& what, int error);

// Whether the exception in flight is such a refusal: an OutOfResources, or a std::system_error
// with such a code (a thread that could not start). withMemory: a std::bad_alloc too, for
// callers above the reading of a file (there a bad_alloc is that file's, not the run's).
// Call inside a catch block.
bool outOfResourcesInFlight(bool withMemory = false) noexcept;

// The message for the exception in flight (see outOfResourcesInFlight): what was refused and
// the limits of this session. Call inside a catch block.
QString describeOutOfResources();

// This session's limits as ulimit names them: "processes (ulimit -u) 5, open files (ulimit -n)
// 1024, address space (ulimit -v) unlimited".
QString sessionLimits();

// Processes and threads of this user: what ulimit -u allows and how many there are now.
// Empty where the limit does not hold (root) or is too high to be met by accident.
struct TaskRoom {
    long long limit = 0;
    long long inUse = 0;
};
std::optional<TaskRoom> taskRoom();

}  // namespace tsl
