#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuiteProcess.h"
#include "sheets/SuiteProfile.h"
#include "sheets/Watchdog.h"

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

private:
    bool usable();
    bool grownTooMuch() const;
    void start();
    void startOnce(const QString& binary, const QString& programFolder);

    std::unique_ptr<SuiteProfile> profile_;
    SuiteProcess process_;
    std::shared_ptr<Watchdog> watchdog_;
    std::shared_ptr<Session> session_;
    int filesSinceStart_ = 0;
    int64_t startedWith_ = 0;  // resident bytes once started
    int starts_ = 0;
};

}  // namespace tsl::uno
