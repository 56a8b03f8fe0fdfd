#pragma once

#include <QStringList>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace tsl::test {

// Runs f as the unprivileged user "nobody" in a child process, so that permission bits
// bind even when the tests run as root. Returns the lines f produced, or nullopt when the
// child could not drop its privileges.
inline std::optional<QStringList> asNobody(const std::function<QStringList()>& f) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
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

}  // namespace tsl::test
