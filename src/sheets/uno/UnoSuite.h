#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuiteProcess.h"
#include "sheets/SuiteProfile.h"
#include "sheets/Watchdog.h"

#include <atomic>
#include <memory>

namespace tsl::uno {

class Session;

// The real suite: a hidden LibreOffice process of our own, started on first use,
// restarted when it died, hung, or has loaded many files, and ended with us.
class UnoSuite final : public OfficeSuite {
public:
    UnoSuite();
    ~UnoSuite() override;

    std::unique_ptr<ServiceManager> connect() override;
    void shutdown() override;
    void abort() noexcept override;

private:
    bool usable();
    void start();
    void startOnce(const QString& binary, const QString& programFolder);

    std::unique_ptr<SuiteProfile> profile_;
    SuiteProcess process_;
    std::shared_ptr<Watchdog> watchdog_;
    std::shared_ptr<Session> session_;
    int filesSinceStart_ = 0;
    // Read by abort() from other threads.
    std::atomic<bool> aborted_ = false;
    std::atomic<pid_t> group_ = 0;
};

}  // namespace tsl::uno
