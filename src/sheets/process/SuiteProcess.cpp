#include "sheets/process/SuiteProcess.h"

#include "common/FileNames.h"
#include "common/Resources.h"
#include "common/Utf8Locale.h"
#include "sheets/SuiteError.h"
#include "sheets/process/SuiteEnvironment.h"
#include "sheets/process/SuiteFileSandbox.h"
#include "sheets/process/SuiteNetworkFilter.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteSignals.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tsl {

namespace {

int decodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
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

QString SuiteProcess::tempFolder(const QString& profileDir) {
    return profileDir + QStringLiteral("/tmp");
}

void SuiteProcess::start(const QString& binary, const QString& profileDir, const QString& pipeName,
                         const QStringList& moreArguments, const QStringList& readableFolders) {
    kill();
    pipeName_ = pipeName;
    const QString socket = pipeSocketPath(pipeName);
    removeOwnSocket(socket);

    const QString programFolder = QFileInfo(binary).absolutePath();
    const QString temp = tempFolder(profileDir);
    QDir().mkpath(temp);
    const auto urlOf = [](const QString& folder) {
        // From the folder's bytes; "$" (a bootstrap macro) comes out encoded too.
        return fileUrlOfPath(folder).toStdString();
    };
    std::vector<std::string> args = {
        encodeFileName(binary).toStdString(),
        "-env:UserInstallation=" + urlOf(profileDir),
        // The installation's shared extension cache would be written by a suite running as
        // root; it may not write there, so it keeps its own.
        "-env:UNO_SHARED_PACKAGES_CACHE=" + urlOf(profileDir + QStringLiteral("/shared")),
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
    std::vector<std::string> env = suiteEnvironment(programFolder, temp);
    // It turns file URLs into names by its character type: "C" cannot name "ä".
    useUtf8CharacterType(env);
    std::vector<char*> argv = pointersTo(args);
    std::vector<char*> envp = pointersTo(env);
    const std::string path = args.front();
    const SuiteNetworkFilter network;
    const SuiteFileSandbox files(programFolder, profileDir, readableFolders);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        if (isResourceError(errno)) {
            throwOutOfResources(QStringLiteral("a process for LibreOffice"), errno);
        }
        throw SuiteError(QStringLiteral("The office suite could not be started: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setpgid(0, 0);
        // Network first: entering a user namespace writes its id maps under /proc, which
        // the file rules then no longer allow.
        if (!network.applyInChild() || !files.applyInChild()) {
            ::_exit(kExitNotConfined);
        }
        // After the namespaces: a change of credentials clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // Set it from this side too, so the group exists before anyone tries to kill it.
    ::setpgid(child, child);
    pid_ = child;
    exitCode_ = -1;
    if (!registerSuiteProcessGroup(child, socket)) {
        // Unrecorded, a signal could not end it: do not run it.
        ::kill(-child, SIGKILL);
        reap();
        throw SuiteError(QStringLiteral("Too many office suites are running."));
    }
}

bool SuiteProcess::alive() {
    if (pid_ <= 0 || exitCode_ >= 0) {
        return false;
    }
    // Looked at without reaping: until it is reaped its id cannot be reused, so the rest of
    // its group (it may have started children) can still be ended safely.
    siginfo_t info{};
    const bool looked =
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    if (looked && info.si_pid == 0) {
        return true;
    }
    if (looked) {
        signalSuiteProcessGroup(pid_, SIGKILL);
    }
    reap();
    return false;
}

void SuiteProcess::killGroup(pid_t pgid) noexcept {
    signalSuiteProcessGroup(pgid, SIGKILL);
}

void SuiteProcess::reap() noexcept {
    // Nothing may signal the group once its leader is gone.
    forgetSuiteProcessGroup(pid_);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    exitCode_ = r == pid_ ? decodeStatus(status) : 128 + SIGKILL;
}

void SuiteProcess::kill() noexcept {
    if (pid_ <= 0) {
        return;
    }
    if (exitCode_ < 0) {
        signalSuiteProcessGroup(pid_, SIGKILL);
        reap();
    }
    pid_ = 0;
    try {
        removeOwnSocket(pipeSocketPath(pipeName_));
        for (const QString& file : std::as_const(adopted_)) {
            removeOwnSocket(file);
            forgetLeftoverFile(file);
        }
        adopted_.clear();
    } catch (...) {
    }
}

void SuiteProcess::adoptSocketFiles(const QStringList& files) {
    const QString pipe = pipeSocketPath(pipeName_);
    for (const QString& file : files) {
        if (file != pipe && !adopted_.contains(file) && registerLeftoverFile(file)) {
            adopted_ << file;
        }
    }
}

}  // namespace tsl
