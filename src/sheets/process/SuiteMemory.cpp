#include "sheets/process/SuiteMemory.h"

#include "common/Settings.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace tsl {

int64_t residentBytes(pid_t pid) noexcept {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    text[n] = '\0';
    // "size resident shared ..." in pages.
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    const long long pages = std::strtoll(end, nullptr, 10);
    return pages * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

int64_t suiteMemoryLimitMB(int suites) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const int64_t machineMB =
        pages > 0 && pageSize > 0 ? (static_cast<int64_t>(pages) * pageSize) >> 20 : 8192;
    // A quarter of the machine for the whole pool; below the floor a suite could not even
    // start (and would be restarted before every file).
    const int64_t shared = machineMB / 4 / std::max(suites, 1);
    const int64_t defaultMB = std::max(shared, kSuiteMemoryDefaultFloorMB);
    return settings::readPositive(QString::fromLatin1(settings::kSuiteMemoryLimitMB), defaultMB,
                                  kSuiteMemoryMinimumMB, std::max(machineMB, defaultMB));
}

}  // namespace tsl
