#pragma once

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tsl::test {

// How long any test waits for a state before it calls it a failure. One bound for all, and a
// generous one: on a busy 2-core machine what is waited for (a suite starting, a thread
// getting its turn) can be starved for long, and the tests are about the state reached, not
// about how soon. (wait.sh beside this file has the same for the test scripts.)
inline constexpr std::chrono::seconds kWaitBound{120};
inline constexpr int kWaitBoundMs = static_cast<int>(kWaitBound.count() * 1000);

// Looks at done() until it says so, pausing a little longer each time, for at most kWaitBound
// (it is asked once more when that has passed); false if it never did. On the application's
// thread events are let through between looks, as a window needs them to get anywhere.
template <typename Done>
bool waitUntil(Done&& done) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + kWaitBound;
    std::chrono::milliseconds pause(1);
    for (;;) {
        const bool late = Clock::now() >= until;
        if (done()) {
            return true;
        }
        if (late) {
            return false;
        }
        const QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && app->thread() == QThread::currentThread()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace tsl::test
