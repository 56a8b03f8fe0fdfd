#pragma once

#include <atomic>
#include <thread>

// SIGINT, SIGTERM and SIGHUP end a run in order: the run stops between steps, what was
// printed stays whole, the suite is shut down normally (its pipe socket and profile lock
// go with it), and the tool exits with 128 + the signal. Within 3 s in any case, and at once
// on a second signal: the suites are ended under a call stuck in them, and a reader stuck in
// the kernel on a file is left behind.
namespace tsl::cli {

// Blocks the terminating signals and SIGPIPE in the calling thread. Called first thing in
// main, before any thread starts, so that every thread inherits the mask: the signals are
// then taken only by the Interruption's own thread, no write is ever cut by a handler, and
// a broken pipe shows as a failed write instead of killing us.
void blockTerminatingSignals();

class Interruption {
public:
    // Starts the thread that waits for the signals.
    Interruption();
    // Tells that thread that we are done (suite shut down) and joins it.
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    bool requested() const { return stop_.load(); }
    const std::atomic<bool>& flag() const { return stop_; }
    int exitStatus() const { return 128 + signal_.load(); }
    // Readable once a signal has arrived; for waits that must not outlast one.
    int wakeFd() const { return wakeFd_; }
    // While the suite starts, a signal waits for the start to end rather than end the suite
    // under it: a start cut short is taken for a spoilt profile and begun afresh.
    void setSuiteStarting(bool starting) { starting_ = starting; }

private:
    void watch();

    std::atomic<bool> stop_{false};
    std::atomic<int> signal_{0};
    std::atomic<bool> starting_{false};
    int signalFd_ = -1;
    int wakeFd_ = -1;
    int doneFd_ = -1;
    std::thread watcher_;
};

}  // namespace tsl::cli
