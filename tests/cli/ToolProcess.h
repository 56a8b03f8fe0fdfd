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

// What standard output of the tool is.
enum class Stdout { DevFull, Closed, BrokenPipe };

struct RawOutcome {
    int status = -1;  // exit status, or -1 when killed by a signal
    QByteArray err;
};

// Runs the tool with the given standard output, standard input from inputFile (or
// /dev/null), standard error into a temporary file.
inline RawOutcome runToolWithStdout(const QStringList& args, Stdout kind,
                                    const QString& inputFile = QStringLiteral("/dev/null")) {
    std::vector<std::string> argv{QFile::encodeName(toolPath()).toStdString()};
    for (const QString& a : args) {
        argv.push_back(QFile::encodeName(a).toStdString());
    }
    std::vector<char*> raw;
    for (auto& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);

    char errName[] = "/tmp/tessaloom-stderr-XXXXXX";
    const int errFd = ::mkstemp(errName);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, QFile::encodeName(inputFile).constData(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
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
    const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RawOutcome outcome;
    if (pipeFds[0] >= 0) {
        // No one will ever read what the tool writes.
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
    EXPECT_EQ(spawned, 0);
    if (spawned == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QFile err(QString::fromLatin1(errName));
    if (err.open(QIODevice::ReadOnly)) {
        outcome.err = err.readAll();
    }
    ::close(errFd);
    ::unlink(errName);
    return outcome;
}

struct TerminalOutcome {
    int status = -1;
    QByteArray terminal;  // what the tool wrote on its standard error, a terminal
    QByteArray out;
};

// Runs the tool with standard error on a pseudo terminal, as a person watching would.
inline TerminalOutcome runToolOnTerminal(const QStringList& args) {
    std::vector<std::string> argv{QFile::encodeName(toolPath()).toStdString()};
    for (const QString& a : args) {
        argv.push_back(QFile::encodeName(a).toStdString());
    }
    std::vector<char*> raw;
    for (auto& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    TerminalOutcome outcome;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo terminal";
        return outcome;
    }
    char outName[] = "/tmp/tessaloom-stdout-XXXXXX";
    const int outFd = ::mkstemp(outName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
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
    int status = 0;
    while (spawned == 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile out(QString::fromLatin1(outName));
    if (out.open(QIODevice::ReadOnly)) {
        outcome.out = out.readAll();
    }
    ::close(master);
    ::close(outFd);
    ::unlink(outName);
    return outcome;
}

}  // namespace tsl::test
