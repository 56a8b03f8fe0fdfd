#include "sheets/process/SuiteSignals.h"

#include "common/FileNames.h"
#include "sheets/process/OwnFolder.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl {

namespace {

// A slot is written only while its owner holds it as kWriting, and read by the signal
// handler only while the handler holds it as kInUse; no locks, so the handler cannot
// deadlock with the thread it interrupted.
enum SlotState : int { kFree, kWriting, kReady, kInUse };

struct Slot {
    std::atomic<int> state{kFree};
    std::atomic<pid_t> pgid{0};
    // Paths, each ended by a NUL, the last followed by one more.
    char paths[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr int kSlots = 16;
Slot groupSlots[kSlots];
Slot fileSlots[kSlots];

bool fill(Slot (&table)[kSlots], pid_t pgid, const QStringList& paths) noexcept {
    QByteArray bytes;
    try {
        for (const QString& path : paths) {
            if (!path.isEmpty()) {
                bytes += encodeFileName(path);
                bytes += '\0';
            }
        }
        bytes += '\0';
    } catch (...) {
        return false;
    }
    if (static_cast<size_t>(bytes.size()) > sizeof(Slot::paths)) {
        return false;
    }
    for (Slot& slot : table) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kWriting)) {
            std::memcpy(slot.paths, bytes.constData(), static_cast<size_t>(bytes.size()));
            slot.pgid.store(pgid);
            slot.state.store(kReady);
            return true;
        }
    }
    return false;
}

// Async-signal-safe: a folder is removed when empty, a file only when it is ours.
void removeLeftovers(const char* paths) noexcept {
    for (const char* p = paths; *p != '\0'; p += std::strlen(p) + 1) {
        struct stat st {};
        if (::lstat(p, &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            ::rmdir(p);
        } else if (st.st_uid == ::geteuid()) {
            ::unlink(p);
        }
    }
}

// Takes the matching slot back, waiting while a handler is using it. A slot is only looked
// at once it is ours (another thread may be clearing it meanwhile).
template <class Match>
void release(Slot (&table)[kSlots], Match matches) noexcept {
    for (Slot& slot : table) {
        for (;;) {
            int state = slot.state.load();
            if (state == kInUse) {
                sched_yield();
                continue;
            }
            if (state != kReady) {
                break;
            }
            if (!slot.state.compare_exchange_strong(state, kWriting)) {
                continue;
            }
            if (!matches(slot)) {
                slot.state.store(kReady);
                break;
            }
            slot.pgid.store(0);
            slot.paths[0] = '\0';
            slot.state.store(kFree);
            return;
        }
    }
}

// Runs f on the slot while holding it; false when it is not ready.
template <class F>
bool use(Slot& slot, F f) noexcept {
    int expected = kReady;
    if (!slot.state.compare_exchange_strong(expected, kInUse)) {
        return false;
    }
    f(slot);
    slot.state.store(kReady);
    return true;
}

void onTerminatingSignal(int sig) {
    // kill and unlink may set errno; should we ever return into the interrupted code, it
    // must find errno as it left it.
    const int savedErrno = errno;
    killAllSuiteProcessGroups();
    removeRunFolderNow();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    errno = savedErrno;
}

}  // namespace

bool registerSuiteProcessGroup(pid_t pgid, const QStringList& leftovers) noexcept {
    return pgid > 0 && fill(groupSlots, pgid, leftovers);
}

void forgetSuiteProcessGroup(pid_t pgid) noexcept {
    release(groupSlots, [pgid](const Slot& s) { return s.pgid.load() == pgid; });
}

bool signalSuiteProcessGroup(pid_t pgid, int sig) noexcept {
    if (pgid <= 0) {
        return false;
    }
    for (Slot& slot : groupSlots) {
        if (slot.pgid.load() != pgid) {
            continue;
        }
        bool sent = false;
        if (use(slot, [&](Slot& s) {
                if (s.pgid.load() == pgid) {
                    sent = ::kill(-pgid, sig) == 0;
                }
            })) {
            return sent;
        }
    }
    return false;
}

bool registerLeftoverFile(const QString& path) noexcept {
    return fill(fileSlots, 0, QStringList{path});
}

void forgetLeftoverFile(const QString& path) noexcept {
    QByteArray bytes;
    try {
        bytes = encodeFileName(path);
    } catch (...) {
        return;
    }
    release(fileSlots, [&](const Slot& s) { return bytes == s.paths; });
}

void killAllSuiteProcessGroups() noexcept {
    for (Slot& slot : groupSlots) {
        use(slot, [](Slot& s) {
            ::kill(-s.pgid.load(), SIGKILL);
            // Killed, the suite cannot make its sockets again.
            removeLeftovers(s.paths);
        });
    }
    for (Slot& slot : fileSlots) {
        use(slot, [](Slot& s) { removeLeftovers(s.paths); });
    }
}

void installSuiteSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace tsl
