#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/process/SuiteProcess.h"
#include "sheets/process/SuiteProfile.h"
#include "sheets/process/Watchdog.h"

#include <atomic>
#include <memory>

namespace tsl::uno {

class Session;
class InSuiteReader;

// How files are read: by our reader inside the suite where it is there (the other way for
// what it leaves), or only call by call from here.
enum class Reading { InSuite, FromHere };

// The real suite: a hidden LibreOffice process of our own, started on first use,
// restarted when it died, hung, or has loaded many files, and ended with us.
class UnoSuite final : public OfficeSuite {
public:
    explicit UnoSuite(Reading reading = Reading::InSuite);
    ~UnoSuite() override;

    std::unique_ptr<ServiceManager> connect() override;
    void shutdown() override;
    void abort() noexcept override;
    void interrupt() noexcept override;
    void readFile(const QString& path, ReadSink& sink) override;
    // True when the last file was read by our reader inside the suite.
    bool lastReadInSuite() const { return lastReadInSuite_; }

private:
    bool usable();
    bool grownTooMuch() const;
    void startForNextFile();
    void start();
    void startOnce(const QString& binary, const QString& programFolder);
    InSuiteReader* inSuiteReader();

    Reading reading_;
    std::unique_ptr<InSuiteReader> reader_;
    bool readerLookedFor_ = false;
    bool lastReadInSuite_ = false;

    std::unique_ptr<SuiteProfile> profile_;
    SuiteProcess process_;
    std::shared_ptr<Watchdog> watchdog_;
    std::shared_ptr<Session> session_;
    int filesSinceStart_ = 0;
    int64_t startedWith_ = 0;  // resident bytes once started
    // Read by abort() from other threads.
    std::atomic<bool> aborted_ = false;
    std::atomic<pid_t> group_ = 0;
};

}  // namespace tsl::uno
