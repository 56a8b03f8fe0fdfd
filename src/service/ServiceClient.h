#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The command-line tool's side of the service: a pool of suites that are the service's. Each
// reads a file by opening it here, with the caller's rights, and handing the descriptor over;
// the service streams back what reading it gave, which the run takes as from its own suites.
// Should the service go away during a run, the rest is read here, by suites of our own, and a
// file it was reading goes on from where it broke off.
namespace tsl::service {

class ServiceConnection;

struct ClientSetup {
    QString socketPath;  // serviceSocketPath() by default
    QString identity;    // programIdentity(): a service of another build is not used
    int suites = 1;      // files read at once through the service, as our own pool would
    // A suite of our own, for reading alone once the service is gone.
    std::function<std::unique_ptr<OfficeSuite>()> makeLocalSuite;
    // Set when we are being stopped: the wait for the service's answer ends.
    const std::atomic<bool>* stop = nullptr;
};

class ServiceClient {
public:
    // The service's pool when a service of ours, of this build and these settings, answers;
    // null otherwise, with warning saying why, unless no service was there at all (or we were
    // stopped meanwhile).
    static std::unique_ptr<ServiceClient> connect(const ClientSetup& setup, QString& warning);
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    SuitePool& pool() { return *pool_; }
    // What the service said on starting its suites that a run alone would say on starting
    // its own (one line, or empty).
    const QString& notice() const { return notice_; }
    // Once, when the service went away during the run: what to say about it. Any thread.
    QString takeWarning();

private:
    ServiceClient() = default;

    std::shared_ptr<ServiceConnection> connection_;
    std::unique_ptr<SuitePool> pool_;
    QString notice_;
};

}  // namespace tsl::service
