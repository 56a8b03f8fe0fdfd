#pragma once

#include <QElapsedTimer>

namespace tsl {

// Lets the window's pending events through at a bounded rate: a long loop calls pass()
// for every small step, and events are processed on the first call and then whenever
// kIntervalMs have gone by since they were last processed. Handlers still run and the
// window repaints in the middle of the loop, without a turn of the event loop per step.
class EventPacer {
public:
    static constexpr int kIntervalMs = 15;

    // Processes pending events when it is time; true when it did.
    bool pass();

private:
    QElapsedTimer last_;
};

}  // namespace tsl
