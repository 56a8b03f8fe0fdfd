/*
 * Starts a headless LibreOffice in its own process group, listening on a named pipe, with its
 * standard streams on /dev/null, and tracks its exit. start first kills any earlier process and
 * removes a stale pipe socket. alive polls without blocking, and kill ends the whole group, reaps
 * the child and removes the group from the signal registry, where start put it so that a
 * terminating signal can kill it as well.
 */
#include "sheets/SuiteProcess.h"

#include "sheets/OfficeSuite.h"
#include "sheets/SuiteSignals.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace tsl {

namespace {

int decodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        // A death by signal is reported shell-style, so SIGKILL (9) gives 137.
        return 128 + WTERMSIG(status);
    }
    return -1;
}

}  // namespace

SuiteProcess::~SuiteProcess() {
    kill();
}

QString SuiteProcess::pipeSocketPath(const QString& pipeName) {
    // Where the suite's runtime puts named pipes: /tmp when writable, else /var/tmp.
    const char* folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    return QStringLiteral("%1/OSL_PIPE_%2_%3")
        .arg(QString::fromLatin1(folder))
        .arg(::getuid())
        .arg(pipeName);
}

void SuiteProcess::start(const QString& binary, const QString& profileDir, const QString& pipeName,
                         const QStringList& moreArguments) {
    kill();
    pipeName_ = pipeName;
    QFile::remove(pipeSocketPath(pipeName));

    const QString profileUrl = QUrl::fromLocalFile(profileDir).toString(QUrl::FullyEncoded);
    std::vector<std::string> args = {
        QFile::encodeName(binary).toStdString(),
        "-env:UserInstallation=" + profileUrl.toStdString(),
        "--headless",
        "--invisible",
        "--norestore",
        "--nologo",
        "--nodefault",
        "--nolockcheck",
        "--accept=pipe,name=" + pipeName.toStdString() + ";urp;StarOffice.ComponentContext",
    };
    for (const QString& more : moreArguments) {
        args.push_back(more.toStdString());
    }
    // argv points into the strings of args, and both are built before fork so the child needs no
    // allocation before execve.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string path = args.front();

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        throw SuiteError(QStringLiteral("The office suite could not be started: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setpgid(0, 0);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child exits at once.
        if (::getppid() != parent) {
            ::_exit(127);
        }
#endif
        // The child inherits the parent's signal mask; clearing it lets the suite receive signals
        // normally.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(path.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    // Set it from this side too, so the group exists before anyone tries to kill it.
    ::setpgid(child, child);
    (void)parent;
    // exitCode_ of -1 marks a process not yet reaped; alive and kill both check it.
    pid_ = child;
    exitCode_ = -1;
    registerSuiteProcessGroup(child);
}

bool SuiteProcess::alive() {
    if (pid_ <= 0) {
        return false;
    }
    if (exitCode_ >= 0) {
        return false;
    }
    int status = 0;
    // With WNOHANG, r is 0 while the child runs and its pid once it has ended; an error gives -1,
    // which counts as not alive.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exitCode_ = decodeStatus(status);
        // The group may hold children of its own.
        killGroup(pid_);
        return false;
    }
    return r == 0;
}

void SuiteProcess::killGroup(pid_t pgid) noexcept {
    if (pgid > 0) {
        ::kill(-pgid, SIGKILL);
    }
}

void SuiteProcess::kill() noexcept {
    if (pid_ <= 0) {
        return;
    }
    killGroup(pid_);
    if (exitCode_ < 0) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_, &status, 0);
        } while (r < 0 && errno == EINTR);
        // When waitpid fails, the exit is recorded as death by SIGKILL, which is 137.
        exitCode_ = r == pid_ ? decodeStatus(status) : 128 + SIGKILL;
    }
    forgetSuiteProcessGroup(pid_);
    pid_ = 0;
    // kill is noexcept, so any exception from building the path or removing the socket is
    // swallowed here.
    try {
        QFile::remove(pipeSocketPath(pipeName_));
    } catch (...) {
    }
}

}  // namespace tsl
