#include "sheets/IsInstalled.h"

#include "common/ErrorReport.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tsl {

bool CheckOfficeSuite(OfficeSuite& suite) noexcept {
    // Never reports: any failure just means the suite cannot be reached.
    try {
        auto manager = suite.connect();
        return manager != nullptr;
    } catch (...) {
        return false;
    }
}

bool CheckOfficeSuites(SuitePool& pool) noexcept {
    try {
        // Started side by side: each start takes a while, mostly waiting.
        std::vector<char> answered(static_cast<size_t>(pool.size()), 0);
        std::vector<std::jthread> others;  // joined however this ends
        for (int k = 1; k < pool.size(); ++k) {
            others.emplace_back([&pool, &answered, k] {
                answered[static_cast<size_t>(k)] = CheckOfficeSuite(pool.at(k));
            });
        }
        if (pool.size() > 0) {
            answered[0] = CheckOfficeSuite(pool.at(0));
        }
        for (std::jthread& t : others) {
            t.join();
        }
        if (std::find(answered.begin(), answered.end(), 1) == answered.end()) {
            return false;
        }
        pool.keepOnly(std::vector<bool>(answered.begin(), answered.end()));
        return true;
    } catch (...) {
        return false;
    }
}

QString officeSuiteMissingMessage() {
    return QStringLiteral(
               "Error -214878392\r\n\r\n"
               "LibreOffice is required to run this software. It is not installed on this "
               "computer.\r\n\r\n"
               "Please email a screenshot of this error message to ") +
           supportAddress() + QStringLiteral(" if you have any questions.");
}

}  // namespace tsl
