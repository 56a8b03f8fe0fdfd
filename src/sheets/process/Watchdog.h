#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tsl {

// Runs an action on a thread of its own when an armed deadline passes, or when a probe
// checked now and then while armed says so, so that a call blocked on a hanging or
// runaway suite can be made to return (the action kills the suite).
class Watchdog {
public:
    // Why the action ran, as disarm() reports it.
    enum class Trip { None, Deadline, Probe };

    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm(std::chrono::milliseconds bound, std::function<void()> onExpiry);
    // Whether and why the action ran since arm(); the next arm starts clean.
    Trip disarm();

    // Checked every period while armed; true runs the action. Kept across arms; an empty
    // probe checks nothing.
    void setProbe(std::chrono::milliseconds period, std::function<bool()> probe);

private:
    void loop();
    void fire(Trip why);  // with the mutex held

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    Trip tripped_ = Trip::None;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    // When the thread wakes next by itself; max while it waits for an arm.
    std::chrono::steady_clock::time_point sleepsUntil_ =
        std::chrono::steady_clock::time_point::max();
    std::function<void()> onExpiry_;
    std::chrono::milliseconds probePeriod_{0};
    std::function<bool()> probe_;
    std::chrono::steady_clock::time_point nextProbe_;
    std::thread thread_;
};

}  // namespace tsl
