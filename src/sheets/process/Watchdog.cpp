/*
 * One background thread sleeps until the earlier of the armed deadline and the next probe time. It
 * then either fires the expiry action or runs the probe. Other threads bracket each guarded call
 * with arm() and disarm(). All state is held under mutex_. The action and the probe run on the
 * watchdog thread with that mutex held, so they must not call arm, disarm or setProbe.
 */
#include "sheets/process/Watchdog.h"

#include <algorithm>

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
        const auto now = std::chrono::steady_clock::now();
        armed_ = true;
        tripped_ = Trip::None;
        deadline_ = now + bound;
        onExpiry_ = std::move(onExpiry);
        nextProbe_ = now + probePeriod_;
        // Armed once per call into the suite: wake the thread only when it would sleep past
        // what it must look at next. Otherwise it wakes at its old time and waits on.
        const auto due = probe_ ? std::min(deadline_, nextProbe_) : deadline_;
        // Example: the thread sleeps until a deadline 5 s away and a new arm asks for 2 s, so it
        // is woken. If the new arm asks for 10 s instead, the thread still wakes at 5 s, sees the
        // deadline has not passed and sleeps again.
        wake = due < sleepsUntil_;
    }
    if (wake) {
        changed_.notify_all();
    }
}

// Because fire() runs under the same mutex, once this returns the action has either finished or
// will not run for this arm.
Watchdog::Trip Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    onExpiry_ = nullptr;
    const Trip tripped = tripped_;
    tripped_ = Trip::None;
    return tripped;
}

void Watchdog::setProbe(std::chrono::milliseconds period, std::function<bool()> probe) {
    {
        std::lock_guard lock(mutex_);
        // The period is at least 1 ms, so nextProbe_ always lies ahead of now and the wait between
        // probes is never zero.
        probePeriod_ = std::max(period, std::chrono::milliseconds(1));
        probe_ = std::move(probe);
        nextProbe_ = std::chrono::steady_clock::now() + probePeriod_;
    }
    changed_.notify_all();
}

void Watchdog::fire(Trip why) {
    armed_ = false;
    tripped_ = why;
    auto action = std::move(onExpiry_);
    onExpiry_ = nullptr;
    if (action) {
        action();
    }
}

void Watchdog::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            sleepsUntil_ = std::chrono::steady_clock::time_point::max();
            changed_.wait(lock);
            continue;
        }
        sleepsUntil_ = probe_ ? std::min(deadline_, nextProbe_) : deadline_;
        changed_.wait_until(lock, sleepsUntil_);
        sleepsUntil_ = std::chrono::steady_clock::time_point::max();
        if (stopping_ || !armed_) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // The deadline wins when both are due, so an expired call is reported as Deadline even if
        // the probe would also have tripped.
        if (now >= deadline_) {
            fire(Trip::Deadline);
        } else if (probe_ && now >= nextProbe_) {
            nextProbe_ = now + probePeriod_;
            if (probe_()) {
                fire(Trip::Probe);
            }
        }
    }
}

}  // namespace tsl
