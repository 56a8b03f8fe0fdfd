/*
 * Turns the system's refusals of threads, processes, descriptors and memory into one exception
 * type and one message. outOfResourcesInFlight and describeOutOfResources both rethrow the
 * exception being handled with a bare throw, so each must run inside a catch block, and both sort
 * it the same way: OutOfResources, then std::system_error, then std::bad_alloc, then anything
 * else. The message appends sessionLimits, read with getrlimit, and taskRoom sets the process
 * limit against the user's tasks counted under /proc.
 */
#include "common/Resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tsl {

namespace {

// Gives the soft limit divided by unit, so RLIMIT_AS in bytes with unit 1024 reads in KiB as
// ulimit -v shows it: 8589934592 gives 8388608. A failing getrlimit yields "unknown", not an
// error.
QString limitText(int resource, rlim_t unit) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) {
        return QStringLiteral("unknown");
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return QStringLiteral("unlimited");
    }
    return QString::number(static_cast<qulonglong>(limit.rlim_cur / unit));
}

// Below this the tasks of the user are counted: a higher limit is not reached by accident.
constexpr rlim_t kCountTasksBelow = 65536;

// Processes and threads of the real user id, which is what RLIMIT_NPROC counts.
long long tasksOf(uid_t uid) {
    // Without /proc nothing is counted and the result is 0, which reads as no tasks in use.
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return 0;
    }
    long long tasks = 0;
    char path[300];
    char line[256];
    while (const dirent* entry = ::readdir(proc)) {
        // Only process folders have names that start with a nonzero digit; entries such as self or
        // sys are skipped.
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
        std::FILE* status = std::fopen(path, "re");
        if (!status) {
            continue;  // gone meanwhile
        }
        bool ours = false;
        long long threads = 1;
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Uid:", 4) == 0) {
                // The first number after Uid: is the real user id; the effective, saved and
                // file-system ids after it are not read.
                ours = std::strtoul(line + 4, nullptr, 10) == uid;
            } else if (std::strncmp(line, "Threads:", 8) == 0) {
                // Threads includes the main thread; a file without this line still adds 1 through
                // the initial value.
                threads = std::strtoll(line + 8, nullptr, 10);
                break;  // after Uid
            }
        }
        std::fclose(status);
        tasks += ours ? threads : 0;
    }
    ::closedir(proc);
    return tasks;
}

}  // namespace

OutOfResources::OutOfResources(const QString& description)
    : std::runtime_error(description.toStdString()) {}

bool isResourceError(int error) noexcept {
    return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE;
}

void throwOutOfResources(const QString& what, int error) {
    throw OutOfResources(QStringLiteral("%1 could not be made (%2)")
                             .arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

// A bare throw rethrows the exception being handled; outside a catch block it would call
// std::terminate.
bool outOfResourcesInFlight(bool withMemory) noexcept {
    try {
        throw;
    } catch (const OutOfResources&) {
        return true;
    } catch (const std::system_error& e) {
        // Only generic-category codes are compared, so a code of any other category is false even
        // when its number matches.
        return e.code().category() == std::generic_category() && isResourceError(e.code().value());
    } catch (const std::bad_alloc&) {
        return withMemory;
    } catch (...) {
        return false;
    }
}

QString describeOutOfResources() {
    QString what;
    try {
        throw;
    } catch (const OutOfResources& e) {
        what = QString::fromStdString(e.what());
    } catch (const std::system_error& e) {
        // What the standard library throws it for: a thread that cannot start.
        what = QStringLiteral("a thread could not be started (%1)")
                   .arg(QString::fromLocal8Bit(std::strerror(e.code().value())));
    } catch (const std::bad_alloc&) {
        what = QStringLiteral("memory could not be had");
    } catch (...) {
        what = QStringLiteral("the system refused a resource");
    }
    // E.g. "Out of resources: memory could not be had. This session's limits: processes (ulimit
    // -u) 4096, ...".
    return QStringLiteral("Out of resources: %1. This session's limits: %2.")
        .arg(what, sessionLimits());
}

QString sessionLimits() {
    return QStringLiteral(
               "processes (ulimit -u) %1, open files (ulimit -n) %2, address space "
               "(ulimit -v) %3")
        .arg(limitText(RLIMIT_NPROC, 1), limitText(RLIMIT_NOFILE, 1), limitText(RLIMIT_AS, 1024));
}

// Root, a failing getrlimit, no limit, or a limit of 65536 or more give an empty result, so /proc
// is walked only for a low limit: 4096 with 300 tasks gives {4096, 300}.
std::optional<TaskRoom> taskRoom() {
    rlimit limit{};
    // Root is not held to it (CAP_SYS_RESOURCE).
    if (::geteuid() == 0 || ::getrlimit(RLIMIT_NPROC, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kCountTasksBelow) {
        return std::nullopt;
    }
    return TaskRoom{static_cast<long long>(limit.rlim_cur), tasksOf(::getuid())};
}

}  // namespace tsl
