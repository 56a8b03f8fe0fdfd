#pragma once

#include "common/FileNames.h"

#include <QFile>
#include <QString>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tsl::test {

// Another program that holds a file with a write lease (fcntl F_SETLEASE), as a neighbour may
// on a file of its own in a shared folder: an open of the file by anyone else then waits until
// the holder lets go, or until the kernel takes the lease away (lease-break-time, 45 s by
// default). A child process, so that the lease is not ours.
class LeaseHolder {
public:
    // letGo: the holder gives the lease up when told to; otherwise it never does.
    LeaseHolder(const QString& path, bool letGo) {
        int ready[2];
        int told[2];
        if (::pipe(ready) != 0 || ::pipe2(told, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        const QByteArray name = encodeFileName(path);
        struct stat st {};
        if (::stat(name.constData(), &st) == 0) {
            inode_ = static_cast<unsigned long long>(st.st_ino);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls from here on: the test program has threads.
            ::close(ready[0]);
            ::close(told[0]);
            told_ = told[1];
            const int fd = ::open(name.constData(), O_RDONLY);
            held_ = fd;
            letGo_ = letGo;
            struct sigaction action {};
            action.sa_handler = &LeaseHolder::onBreak;
            ::sigaction(SIGIO, &action, nullptr);
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        ::close(told[1]);
        toldFd_ = told[0];
        char ok = 'n';
        held = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LeaseHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (toldFd_ >= 0) {
            ::close(toldFd_);
        }
    }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    // True once someone has tried to open the file (the kernel told the holder to let go).
    bool toldToLetGo() const {
        char c;
        return ::read(toldFd_, &c, 1) == 1;
    }

    // True while the holder still has its write lease: the kernel has not taken it away
    // (a break it was told of and has not yet given in to still counts).
    bool stillHolds() const {
        QFile locks(QStringLiteral("/proc/locks"));
        if (pid_ <= 0 || !locks.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray pid = QByteArray::number(pid_);
        const QByteArray inode = ':' + QByteArray::number(inode_);
        for (const QByteArray& line : locks.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // "1: LEASE BREAKING READ 1234 08:01:5678 0 EOF": once the kernel gives up
            // waiting, the lease is ACTIVE READ (taken down to what the opener wanted).
            if (f.size() >= 6 && f[1] == "LEASE" && f[4] == pid && f[5].endsWith(inode) &&
                (f[2] == "BREAKING" || f[3] == "WRITE")) {
                return true;
            }
        }
        return false;
    }

    bool held = false;

private:
    // In the holder's process only.
    static void onBreak(int) {
        [[maybe_unused]] const ssize_t n = ::write(told_, "b", 1);
        if (letGo_) {
            ::fcntl(held_, F_SETLEASE, F_UNLCK);
        }
    }
    static inline int held_ = -1;
    static inline int told_ = -1;
    static inline bool letGo_ = false;

    pid_t pid_ = -1;
    unsigned long long inode_ = 0;
    int toldFd_ = -1;
};

}  // namespace tsl::test
