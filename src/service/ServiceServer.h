#pragma once

#include "sheets/SuitePool.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The service: a warm pool of suites serving our own user's runs of the command-line tool.
// Each client hands over the files it opened; each file is read by a suite of the pool and
// what reading it gives goes back as it comes. The clients take turns: each gets the next
// free suite in its own order, and a client that goes away (or cancels) has its work dropped
// at once, its suite ended under a call that does not return soon.
namespace tsl::service {

struct ServeSetup {
    QString socketPath;  // serviceSocketPath() by default; a handed-over socket comes first
    QString identity;    // programIdentity(): clients of another build are sent away
    // The suites, made (not started) once the service listens.
    std::function<std::unique_ptr<SuitePool>()> makePool;
    // Ends once no client has been connected for this long.
    std::chrono::milliseconds idle{std::chrono::minutes(5)};
    // Set when we are to end (a signal); wakeFd becomes readable then.
    const std::atomic<bool>* stop = nullptr;
    int wakeFd = -1;
    // A cancelled file's suite is ended when its call has not returned after this.
    std::chrono::milliseconds cancelGrace{300};
    // One line for standard error.
    std::function<void(const QString&)> say;
    // What starting the suites said that a run alone would say too (one line, or empty):
    // each client says it again.
    std::function<QString()> startNotice;
};

enum class ServeEnd {
    Idle,      // no client for the idle time
    Stopped,   // stop was set
    NoSuite,   // no suite of the pool could be started
    NoSocket,  // nowhere to listen (or another service listens there)
};

// Serves until one of the ends; every suite is ended before it returns.
ServeEnd serve(const ServeSetup& setup);

}  // namespace tsl::service
