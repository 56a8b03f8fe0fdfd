/*
 * Keeps up to 16 suite process groups in a fixed table of lock-free atomics, which a signal
 * handler can read without locks or allocation. The handler kills every recorded group, then
 * re-raises the signal.
 */
#include "sheets/SuiteSignals.h"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace tsl {

namespace {

constexpr int kSlots = 16;
// A zero slot is free. Registering claims the first free slot by compare-exchange; when all 16 are
// taken, the group goes unrecorded.
std::atomic<pid_t> groups[kSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void onTerminatingSignal(int sig) {
    killAllSuiteProcessGroups();
    // Restoring the default action before raising makes the process die of the same signal.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void registerSuiteProcessGroup(pid_t pgid) noexcept {
    for (auto& slot : groups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) {
            return;
        }
    }
}

void forgetSuiteProcessGroup(pid_t pgid) noexcept {
    for (auto& slot : groups) {
        pid_t expected = pgid;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

void killAllSuiteProcessGroups() noexcept {
    for (auto& slot : groups) {
        const pid_t pgid = slot.load();
        if (pgid > 0) {
            ::kill(-pgid, SIGKILL);
        }
    }
}

void installSuiteSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace tsl
