#include "sheets/process/SuiteProcess.h"

#include "common/FileNames.h"
#include "common/Resources.h"
#include "common/Utf8Locale.h"
#include "sheets/SuiteError.h"
#include "sheets/process/SuiteEnvironment.h"
#include "sheets/process/SuiteFileSandbox.h"
#include "sheets/process/SuiteNamespaces.h"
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
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

// The child's word before exec: where the sockets will be. It confines itself in moments;
// the bound only keeps a stuck kernel call from holding us for ever.
constexpr int kReportBoundMs = 30000;

bool readReport(int fd, char* byte) {
    pollfd wait{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&wait, 1, kReportBoundMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
        return false;
    }
    ssize_t n;
    do {
        n = ::read(fd, byte, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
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

QString SuiteProcess::socketPath(const QString& name) const {
    return pipeSocketIn(socketFolder_, name);
}

QString SuiteProcess::tempFolder(const QString& profileDir) {
    return profileDir + QStringLiteral("/tmp");
}

void SuiteProcess::start(const QString& binary, const QString& profileDir, const QString& pipeName,
                         const QStringList& moreArguments, const QStringList& readableFolders) {
    kill();
    pipeName_ = pipeName;
    singleInstanceName_ = singleInstancePipeName(profileDir);

    const QString programFolder = QFileInfo(binary).absolutePath();
    const QString temp = tempFolder(profileDir);
    QDir().mkpath(temp);
    pipeFolder_ = makePipeFolder();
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
        // Where its runtime makes its sockets once neither /tmp nor /var/tmp can be written,
        // as in the namespace below. Only letters, digits, "/" and "-": nothing to escape.
        "-env:OSL_SOCKET_PATH=" + pipeFolder_.toStdString(),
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
    const SuiteNamespaces namespaces({profileDir, pipeFolder_}, true);
    const SuiteNetworkFilter network;
    // Its sockets in its own folder, or, where the system gives it none, where they always were.
    const SuiteFileSandbox ownFolder(programFolder, profileDir, readableFolders, {pipeFolder_});
    const SuiteFileSandbox sharedFolders(programFolder, profileDir, readableFolders,
                                         {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")});
    // The child says where its sockets will be, then waits for our go-ahead: its sockets'
    // names are looked at before it makes them. A socket pair, so that our word to a child that
    // is gone fails instead of raising SIGPIPE.
    int link[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link) != 0) {
        throw SuiteError(QStringLiteral("The office suite could not be started: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    UniqueFd ours(link[0]);
    UniqueFd childs(link[1]);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        removeLeftovers();
        if (isResourceError(error)) {
            throwOutOfResources(QStringLiteral("a process for LibreOffice"), error);
        }
        throw SuiteError(QStringLiteral("The office suite could not be started: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setpgid(0, 0);
        // Our end closed, so that the end of the parent ends the wait below.
        ::close(ours.get());
        const int word = childs.get();
        // Namespaces and mounts first: the file rules forbid mounting and the id maps under
        // /proc that a user namespace needs written.
        const char place = static_cast<char>(namespaces.enterInChild());
        char go = 0;
        ssize_t n;
        do {
            n = ::write(word, &place, 1);
        } while (n < 0 && errno == EINTR);
        if (n == 1) {
            do {
                n = ::read(word, &go, 1);
            } while (n < 0 && errno == EINTR);
        }
        if (n != 1) {
            ::_exit(kExitNotConfined);  // we were told no, or the parent is gone
        }
        const SuiteFileSandbox& files =
            place == static_cast<char>(SocketPlace::OwnFolder) ? ownFolder : sharedFolders;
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
    childs.reset();

    char place = 0;
    if (!readReport(ours.get(), &place)) {
        abandon();
        throw SuiteError(
            QStringLiteral("The office suite could not be started: it ended before it was "
                           "confined (exit status %1).")
                .arg(exitCode_));
    }
    if (place == static_cast<char>(SocketPlace::OwnFolder)) {
        socketFolder_ = pipeFolder_;
    } else {
        // No mount namespace here: its sockets go where every user may make files, and a
        // name there that another user holds would stop it or answer in its place.
        removePipeFolder(pipeFolder_);
        pipeFolder_.clear();
        socketFolder_ = place == static_cast<char>(SocketPlace::VarTmp) ? QStringLiteral("/var/tmp")
                                                                        : QStringLiteral("/tmp");
        for (const QString& name : {singleInstanceName_, pipeName_}) {
            const QString socket = socketPath(name);
            const QString held = heldByAnother(socket);
            if (!held.isEmpty()) {
                abandon();
                throw SuitePipeTakenError(
                    QStringLiteral("LibreOffice (%1) was not started: the name of its pipe %2 "
                                   "is taken: %3 is there. Only that user or an administrator "
                                   "can remove it; this system gives LibreOffice no private "
                                   "place for its pipes.")
                        .arg(binary, socket, held));
            }
        }
    }
    if (!registerSuiteProcessGroup(child,
                                   {pipeSocket(), socketPath(singleInstanceName_), pipeFolder_})) {
        // Unrecorded, a signal could not end it: do not run it.
        abandon();
        throw SuiteError(QStringLiteral("Too many office suites are running."));
    }
    const char go = 1;
    if (::send(ours.get(), &go, 1, MSG_NOSIGNAL) != 1) {
        // It is gone already: found out, and said, by whoever waits for its pipe.
        return;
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

void SuiteProcess::abandon() noexcept {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        reap();
        pid_ = 0;
    }
    removeLeftovers();
}

void SuiteProcess::kill() noexcept {
    if (pid_ > 0) {
        if (exitCode_ < 0) {
            signalSuiteProcessGroup(pid_, SIGKILL);
            reap();
        }
        pid_ = 0;
    }
    removeLeftovers();
}

void SuiteProcess::removeLeftovers() noexcept {
    try {
        if (!socketFolder_.isEmpty()) {
            removeOwnSocket(pipeSocket());
            removeOwnSocket(socketPath(singleInstanceName_));
        }
        for (const QString& file : std::as_const(adopted_)) {
            removeOwnSocket(file);
            forgetLeftoverFile(file);
        }
        adopted_.clear();
        if (!pipeFolder_.isEmpty()) {
            removePipeFolder(pipeFolder_);
        }
        pipeFolder_.clear();
        socketFolder_.clear();
    } catch (...) {
    }
}

void SuiteProcess::adoptSocketFiles(const QStringList& files) {
    const QStringList known = {pipeSocket(), socketPath(singleInstanceName_)};
    for (const QString& file : files) {
        if (!known.contains(file) && !adopted_.contains(file) && registerLeftoverFile(file)) {
            adopted_ << file;
        }
    }
}

}  // namespace tsl
