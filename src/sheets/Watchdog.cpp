#include "sheets/Watchdog.h"

namespace tsl {

Watchdog::Watchdog() : thread_([this] { loop(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::arm(std::chrono::milliseconds bound, std::function<void()> onExpiry) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        fired_ = false;
        deadline_ = std::chrono::steady_clock::now() + bound;
        onExpiry_ = std::move(onExpiry);
        // Armed once per call into the suite: wake the thread only when it would sleep past
        // the new deadline. Otherwise it wakes at its old one and waits on from there.
        wake = deadline_ < sleepsUntil_;
    }
    if (wake) {
        changed_.notify_all();
    }
}

bool Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    onExpiry_ = nullptr;
    const bool fired = fired_;
    fired_ = false;
    return fired;
}

void Watchdog::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            sleepsUntil_ = std::chrono::steady_clock::time_point::max();
            changed_.wait(lock);
            continue;
        }
        sleepsUntil_ = deadline_;
        changed_.wait_until(lock, sleepsUntil_);
        sleepsUntil_ = std::chrono::steady_clock::time_point::max();
        if (!stopping_ && armed_ && std::chrono::steady_clock::now() >= deadline_) {
            armed_ = false;
            fired_ = true;
            auto action = std::move(onExpiry_);
            onExpiry_ = nullptr;
            if (action) {
                action();
            }
        }
    }
}

}  // namespace tsl
