#include "cli/Interruption.h"

#include "sheets/UserFileWork.h"
#include "sheets/process/OwnFolder.h"
#include "sheets/process/SuiteSignals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tsl::cli {

namespace {

// The run checks for a stop between blocks and candidates; only a call stuck in the suite
// (a long load) or a file being opened or copied takes longer: after this, or at once on a
// second signal, the suite is ended under it and the waits for files are called off.
constexpr std::chrono::milliseconds kGrace(2000);
constexpr std::chrono::milliseconds kStartPoll(50);
// Should even that not bring the run down (a thread stuck in the kernel on a file system that
// does not answer), we leave without it: within 3 s of the first signal in all.
constexpr std::chrono::milliseconds kLastResort(900);

sigset_t terminatingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void notify(int fd) {
    const uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int readSignal(int fd) {
    signalfd_siginfo info{};
    ssize_t got = 0;
    do {
        got = ::read(fd, &info, sizeof info);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

enum class Wait { Done, Signal, TimedOut };

// Waits for the done event or another signal, at most bound (forever when negative).
Wait waitFor(int doneFd, int sigFd, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int timeout = -1;
        if (bound.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return Wait::TimedOut;
            }
            timeout = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{doneFd, POLLIN, 0}, {sigFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r > 0 && (fds[0].revents & POLLIN) != 0) {
            return Wait::Done;
        }
        if (r > 0 && (fds[1].revents & POLLIN) != 0) {
            return Wait::Signal;
        }
        if (r < 0) {
            return Wait::TimedOut;
        }
    }
}

}  // namespace

void blockTerminatingSignals() {
    sigset_t set = terminatingSignals();
    sigaddset(&set, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Interruption::Interruption() {
    blockTerminatingSignals();
    const sigset_t set = terminatingSignals();
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    doneFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalFd_ >= 0 && wakeFd_ >= 0 && doneFd_ >= 0) {
        watcher_ = std::thread([this] { watch(); });
    } else {
        // No one to take the signals: let them end us as they would have.
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

Interruption::~Interruption() {
    if (watcher_.joinable()) {
        notify(doneFd_);
        watcher_.join();
    }
    for (int fd : {signalFd_, wakeFd_, doneFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void Interruption::watch() {
    if (waitFor(doneFd_, signalFd_, std::chrono::milliseconds(-1)) == Wait::Done) {
        return;
    }
    const auto signalled = std::chrono::steady_clock::now();
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            signalled + kGrace + kLastResort - std::chrono::steady_clock::now());
    };
    const int sig = readSignal(signalFd_);
    signal_ = sig > 0 ? sig : SIGTERM;
    stop_ = true;
    notify(wakeFd_);
    // A second signal means the user does not want to wait.
    Wait wait = waitFor(doneFd_, signalFd_, kGrace);
    while (wait == Wait::TimedOut && starting_.load() && left().count() > 0) {
        wait = waitFor(doneFd_, signalFd_, std::min(kStartPoll, left()));
    }
    if (wait == Wait::Done) {
        return;
    }
    killAllSuiteProcessGroups();
    callOffUserFileWaits();
    const auto last = wait == Wait::Signal ? kLastResort : std::max(left(), kStartPoll);
    if (waitFor(doneFd_, -1, last) == Wait::Done) {
        return;
    }
    removeRunFolderNow();
    ::_exit(128 + signal_.load());
}

}  // namespace tsl::cli
