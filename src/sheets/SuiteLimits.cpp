#include "sheets/SuiteLimits.h"

#include "common/Resources.h"

#include <QThread>

#include <sys/resource.h>

namespace tsl {

namespace {

rlim_t softLimit(int resource) {
    rlimit limit{};
    return ::getrlimit(resource, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

}  // namespace

int suiteTasksNeeded(int suites) {
    // Measured on two processors: this program has about 3 threads and 4 a suite; a suite
    // about 6 and a pool as big as the machine's processors (the parallel import of xlsx).
    // Two suites read every kind of workbook cleanly with 32 allowed, and fail with 28.
    const int processors = QThread::idealThreadCount();
    return 6 + suites * (8 + processors);
}

QString suiteLimitsProblem(int suites) {
    const rlim_t addressSpace = softLimit(RLIMIT_AS);
    if (addressSpace != RLIM_INFINITY &&
        addressSpace / 1024 < static_cast<rlim_t>(kSuiteAddressSpaceKB)) {
        return QStringLiteral(
                   "LibreOffice cannot be started: this session allows a process "
                   "%1 kB of address space (ulimit -v), and LibreOffice needs at "
                   "least %2 kB.")
            .arg(static_cast<qulonglong>(addressSpace / 1024))
            .arg(kSuiteAddressSpaceKB);
    }
    const rlim_t openFiles = softLimit(RLIMIT_NOFILE);
    if (openFiles != RLIM_INFINITY && openFiles < static_cast<rlim_t>(kSuiteOpenFiles)) {
        return QStringLiteral(
                   "LibreOffice cannot be started: this session allows a process %1 "
                   "open files (ulimit -n), and LibreOffice needs at least %2.")
            .arg(static_cast<qulonglong>(openFiles))
            .arg(kSuiteOpenFiles);
    }
    const std::optional<TaskRoom> room = taskRoom();
    const long long needed = suiteTasksNeeded(suites);
    if (!room || room->limit - room->inUse >= needed) {
        return QString();
    }
    return QStringLiteral(
               "LibreOffice cannot be started: this session allows this user %1 "
               "processes and threads (ulimit -u), %2 of them in use, and a run "
               "with %3 LibreOffice side by side (the setting Suites) needs about "
               "%4 more.")
        .arg(room->limit)
        .arg(room->inUse)
        .arg(suites)
        .arg(needed);
}

}  // namespace tsl
