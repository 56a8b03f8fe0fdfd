#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tsl {

// One suite process of our own: headless, private profile, own pipe, own process group,
// no network, files confined to what it needs.
class SuiteProcess {
public:
    // The child could not be confined; it ended before starting the suite.
    static constexpr int kExitNotConfined = 125;

    SuiteProcess() = default;
    ~SuiteProcess();
    SuiteProcess(const SuiteProcess&) = delete;
    SuiteProcess& operator=(const SuiteProcess&) = delete;

    // Starts binary listening on pipeName with the profile folder profileDir, and any
    // further arguments; besides the system and its profile it may read readableFolders.
    // Throws SuiteError when it cannot be started.
    void start(const QString& binary, const QString& profileDir, const QString& pipeName,
               const QStringList& moreArguments = {}, const QStringList& readableFolders = {});

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True while the process has not ended; once it has, exitCode() tells how.
    bool alive();
    // The exit status once the process ended (-1 while running, 128+n on signal n).
    int exitCode() const { return exitCode_; }

    // Kills the whole process group and reaps it; removes the pipe's socket file and the
    // adopted ones.
    void kill() noexcept;
    // Socket files the suite made itself (its single-instance pipe): removed with it, also
    // when we are ended by a signal.
    void adoptSocketFiles(const QStringList& files);

    // Sends SIGKILL to the process group unless its leader was already reaped (safe from
    // another thread).
    static void killGroup(pid_t pgid) noexcept;

    // The socket file the suite's pipe listens on (left behind by a killed suite).
    static QString pipeSocketPath(const QString& pipeName);
    // Where a suite using profileDir keeps its temporary files.
    static QString tempFolder(const QString& profileDir);

private:
    void reap() noexcept;

    pid_t pid_ = 0;
    int exitCode_ = -1;
    QString pipeName_;
    QStringList adopted_;
};

}  // namespace tsl
