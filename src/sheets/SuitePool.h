#pragma once

#include "common/SettingsTable.h"
#include "sheets/OfficeSuite.h"

#include <memory>
#include <vector>

namespace tsl {

// How many suites read side by side: setting "Suites", by default the number of cores; from
// 1 to kMaxSuites.
inline constexpr int kMaxSuites = settings::kSuitesMax;
int suiteCountSetting();

// The suites a run reads its files with, each a process of its own (profile, pipe, watchdog,
// restarts). A run reads one file at a time on each.
class SuitePool {
public:
    // A pool of this one suite, which the caller keeps.
    explicit SuitePool(OfficeSuite& suite);
    // Suites the caller keeps.
    explicit SuitePool(std::vector<OfficeSuite*> suites);
    // Suites the pool owns (and shuts down when it goes).
    explicit SuitePool(std::vector<std::unique_ptr<OfficeSuite>> suites);
    ~SuitePool();
    SuitePool(const SuitePool&) = delete;
    SuitePool& operator=(const SuitePool&) = delete;

    int size() const { return static_cast<int>(suites_.size()); }
    OfficeSuite& at(int k) const { return *suites_.at(static_cast<size_t>(k)); }

    // Leaves out the suites whose flag is false (shut down); flags in pool order.
    void keepOnly(const std::vector<bool>& keep);
    // Ends every suite process now, and calls off the waits for files being opened or copied
    // (see callOffUserFileWaits); callable from any thread (see OfficeSuite::abort).
    void abort() noexcept;
    // Ends every suite process. Not while a run is reading with them.
    void shutdown() noexcept;

private:
    std::vector<std::unique_ptr<OfficeSuite>> owned_;
    std::vector<OfficeSuite*> suites_;
};

// A pool of `count` suites (at least one) that make() makes, none started yet.
std::unique_ptr<SuitePool> poolOf(int count, std::unique_ptr<OfficeSuite> (*make)());

}  // namespace tsl
