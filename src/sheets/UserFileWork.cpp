#include "sheets/UserFileWork.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace tsl {

namespace {

// Never destroyed: work left running may finish while the program exits.
struct Waits {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t calledOff = 0;  // how many times the waits were called off
};

Waits& waits() {
    static Waits* const w = new Waits;
    return *w;
}

}  // namespace

void callOffUserFileWaits() noexcept {
    Waits& w = waits();
    {
        std::lock_guard lock(w.mutex);
        ++w.calledOff;
    }
    w.changed.notify_all();
}

namespace detail {

void runDetached(std::function<void()> body) {
    try {
        std::thread(body).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process or memory limit): the work is done here, unbounded.
        body();
    }
}

bool finishUserFileWork(UserFileWorkState& state, const std::function<void()>& store) {
    Waits& w = waits();
    {
        std::lock_guard lock(w.mutex);
        if (state.givenUp) {
            return false;
        }
        store();
        state.done = true;
    }
    w.changed.notify_all();
    return true;
}

Waited waitForUserFileWork(UserFileWorkState& state,
                           std::chrono::steady_clock::time_point deadline) {
    // No bound is kept as a far one: a wait until the clock's end overflows in some libraries.
    deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::hours(24 * 365));
    Waits& w = waits();
    std::unique_lock lock(w.mutex);
    const uint64_t calledOff = w.calledOff;
    Waited waited = Waited::Done;
    while (!state.done) {
        if (w.calledOff != calledOff) {
            waited = Waited::CalledOff;
            break;
        }
        if (w.changed.wait_until(lock, deadline) == std::cv_status::timeout && !state.done) {
            waited = Waited::Overdue;
            break;
        }
    }
    if (!state.done) {
        state.givenUp = true;
    }
    return state.done ? Waited::Done : waited;
}

}  // namespace detail

}  // namespace tsl
