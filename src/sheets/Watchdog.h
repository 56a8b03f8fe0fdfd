#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tsl {

// Runs an action on a thread of its own when an armed deadline passes, so that a call
// blocked on a hanging suite can be made to return (the action kills the suite).
class Watchdog {
public:
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm(std::chrono::milliseconds bound, std::function<void()> onExpiry);
    // Returns true when the deadline had passed and the action ran.
    bool disarm();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool fired_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    // When the thread wakes next by itself; max while it waits for an arm.
    std::chrono::steady_clock::time_point sleepsUntil_ =
        std::chrono::steady_clock::time_point::max();
    std::function<void()> onExpiry_;
    std::thread thread_;
};

}  // namespace tsl
