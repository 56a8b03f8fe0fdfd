#pragma once

#include <QStringList>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace tsl::test {

// Runs f in a child process as uid/gid (only root can become someone else: a test that
// runs as an ordinary user passes its own ids), and returns the lines f produced, or nullopt
// when the child could not take those ids or ended otherwise. The child ends with _exit, as
// a program killed would: nothing registered with atexit runs.
inline std::optional<QStringList> inChildAs(uid_t uid, gid_t gid,
                                            const std::function<QStringList()>& f) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (uid != ::getuid() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(3);
        }
        const QByteArray out = f().join('\n').toUtf8();
        const bool ok = ::write(fds[1], out.constData(), out.size()) == out.size();
        ::_exit(ok ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray data;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        data.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return data.isEmpty() ? QStringList{} : QString::fromUtf8(data).split('\n');
}

// Runs f as the unprivileged user "nobody" in a child process, so that permission bits
// bind even when the tests run as root. Returns the lines f produced, or nullopt when the
// child could not drop its privileges.
inline std::optional<QStringList> asNobody(const std::function<QStringList()>& f) {
    return inChildAs(65534, 65534, f);
}

// The ids an ordinary user's test runs with: nobody's when the tests run as root, else our
// own (the as-user stage).
inline uid_t ordinaryUid() {
    return ::getuid() == 0 ? 65534 : ::getuid();
}
inline gid_t ordinaryGid() {
    return ::getuid() == 0 ? 65534 : ::getgid();
}

}  // namespace tsl::test
