#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Running the tessaloom-extract executable from the tests.
namespace tsl::test {

inline QString toolPath() {
    return qEnvironmentVariable("TESSALOOM_BIN_DIR") + QStringLiteral("/tessaloom-extract");
}

inline QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

struct Outcome {
    int exitCode = -1;  // -1 when it did not exit normally
    QByteArray out;
    QByteArray err;
};

inline Outcome runTool(const QStringList& args, const QByteArray& input = {},
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(toolPath(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    if (!input.isEmpty()) {
        p.write(input);
    }
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The tool's argument vector for posix_spawn, with the strings it points into.
class ToolArgv {
public:
    explicit ToolArgv(const QStringList& args) {
        strings_.push_back(QFile::encodeName(toolPath()).toStdString());
        for (const QString& a : args) {
            strings_.push_back(QFile::encodeName(a).toStdString());
        }
        for (auto& a : strings_) {
            pointers_.push_back(a.data());
        }
        pointers_.push_back(nullptr);
    }
    char* program() const { return pointers_.front(); }
    char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// A temporary file for one of the tool's streams; contents() once the tool is done.
class CaptureFile {
public:
    CaptureFile() : fd_(::mkstemp(name_)) {}
    ~CaptureFile() {
        ::close(fd_);
        ::unlink(name_);
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    int fd() const { return fd_; }
    QByteArray contents() const {
        QFile f(QString::fromLatin1(name_));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    char name_[32] = "/tmp/tessaloom-capture-XXXXXX";
    int fd_;
};

// The exit status of a spawned tool, -1 when a signal ended it.
inline int waitForTool(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What standard output of the tool is.
enum class Stdout { DevFull, Closed, BrokenPipe };

struct RawOutcome {
    int status = -1;  // exit status, or -1 when killed by a signal
    QByteArray err;
    pid_t pid = -1;  // the tool's, gone by now
};

// Runs the tool with the given standard output, standard input from inputFile (or
// /dev/null), standard error into a temporary file.
inline RawOutcome runToolWithStdout(const QStringList& args, Stdout kind,
                                    const QString& inputFile = QStringLiteral("/dev/null")) {
    const ToolArgv argv(args);

    const CaptureFile err;
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, QFile::encodeName(inputFile).constData(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err.fd(), 2);
    switch (kind) {
        case Stdout::DevFull:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Stdout::Closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
        case Stdout::BrokenPipe:
            EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
            break;
    }
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv.program(), &actions, nullptr, argv.argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RawOutcome outcome;
    if (pipeFds[0] >= 0) {
        // No one will ever read what the tool writes.
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
    EXPECT_EQ(spawned, 0);
    if (spawned == 0) {
        outcome.status = waitForTool(pid);
        outcome.pid = pid;
    }
    outcome.err = err.contents();
    return outcome;
}

struct TerminalOutcome {
    int status = -1;
    QByteArray terminal;  // what the tool wrote on its standard error, a terminal
    QByteArray out;
};

// Where standard output goes while standard error is the terminal.
enum class TerminalStdout { File, Pipe, SameTerminal };

// Runs the tool with standard error on a pseudo terminal, as a person watching would.
inline TerminalOutcome runToolOnTerminal(const QStringList& args,
                                         TerminalStdout to = TerminalStdout::File) {
    const ToolArgv argv(args);
    TerminalOutcome outcome;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo terminal";
        return outcome;
    }
    const CaptureFile out;
    int pipeFds[2] = {-1, -1};
    if (to == TerminalStdout::Pipe) {
        EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (to) {
        case TerminalStdout::File:
            posix_spawn_file_actions_adddup2(&actions, out.fd(), 1);
            break;
        case TerminalStdout::Pipe:
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
            break;
        case TerminalStdout::SameTerminal:
            posix_spawn_file_actions_adddup2(&actions, slave, 1);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv.program(), &actions, nullptr, argv.argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    if (pipeFds[1] >= 0) {
        ::close(pipeFds[1]);
    }
    EXPECT_EQ(spawned, 0);
    // Drain the terminal while the tool runs; it reads as ended (EIO) once the tool is gone.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            outcome.terminal.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (spawned == 0) {
        outcome.status = waitForTool(pid);
    }
    if (pipeFds[0] >= 0) {
        // A few lines: they wait in the pipe until the tool is done.
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            outcome.out.append(buffer, n);
        }
        ::close(pipeFds[0]);
    } else {
        outcome.out = out.contents();
    }
    ::close(master);
    return outcome;
}

}  // namespace tsl::test
