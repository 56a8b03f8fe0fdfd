// The run calls letUiThrough before every candidate address; the window lets its events
// through at a bounded rate, not once per call.
#include "WindowFixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace tsl::test {
namespace {

using EventPacing = WindowTest;

TEST_F(EventPacing, QuickCallsLetEventsThroughAtMostOncePerInterval) {
    Form1& f = loadedForm();
    f.show();
    int turns = 0;  // a zero timer fires once every time events are let through
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
    tick.start();

    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    while (clock.elapsed() < 8 * EventPacer::kIntervalMs) {
        f.letUiThrough();
        ++calls;
    }
    const qint64 elapsed = clock.elapsed();

    EXPECT_GE(turns, 1);  // the first call lets them through
    EXPECT_LE(turns, elapsed / EventPacer::kIntervalMs + 1);
    EXPECT_GT(calls, 10 * turns);
}

TEST_F(EventPacing, AfterAPauseTheNextCallLetsEventsThrough) {
    Form1& f = loadedForm();
    f.letUiThrough();
    bool handled = false;
    QTimer::singleShot(0, &f, [&] { handled = true; });
    QThread::msleep(EventPacer::kIntervalMs + 5);
    f.letUiThrough();
    EXPECT_TRUE(handled);
}

}  // namespace
}  // namespace tsl::test
