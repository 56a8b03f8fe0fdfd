/*
 * Runs submitted jobs on one dedicated thread, owned by a function-local static Spawner, and waits
 * for each to finish. run() publishes a pointer to the caller's function. The thread runs that
 * function outside the lock and records any exception, which run() then rethrows in the caller.
 * Jobs never overlap, because turn_ lets only one caller in at a time.
 */
#include "sheets/process/SuiteSpawner.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tsl {

namespace {

class Spawner {
public:
    // thread_ is declared last, so the loop starts only after the mutex, condition variable and
    // flags it reads have been constructed.
    Spawner() : thread_([this] { loop(); }) {}
    ~Spawner() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    void run(const std::function<void()>& job) {
        // One job at a time: callers queue up on the mutex of their turn.
        std::lock_guard turn(turn_);
        std::unique_lock lock(mutex_);
        // Storing a pointer to the caller's job is valid only because run() does not return until
        // done_ is set.
        job_ = &job;
        error_ = nullptr;
        done_ = false;
        changed_.notify_all();
        changed_.wait(lock, [this] { return done_; });
        job_ = nullptr;
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Spurious wakeups are filtered by the predicate, and the loop cannot rerun a finished
            // job, because done_ stays true until the next run().
            changed_.wait(lock, [this] { return stopping_ || (job_ && !done_); });
            if (stopping_) {
                return;
            }
            const std::function<void()>* job = job_;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*job)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            error_ = error;
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex turn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr error_;
    bool done_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void onSpawnerThread(const std::function<void()>& job) {
    // It is constructed on the first call, which starts the thread, and destroyed at program exit,
    // which joins it.
    static Spawner spawner;
    spawner.run(job);
}

}  // namespace tsl
