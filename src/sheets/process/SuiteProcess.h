#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tsl {

// One suite process of our own: headless, private profile, own pipes (in a folder of its own
// where the system allows it), own process group, no network, files confined to what it
// needs.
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
    // Throws SuiteError when it cannot be started, SuitePipeTakenError when it would have to
    // make its pipes where another user already holds one of their names.
    void start(const QString& binary, const QString& profileDir, const QString& pipeName,
               const QStringList& moreArguments = {}, const QStringList& readableFolders = {});

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True while the process has not ended; once it has, exitCode() tells how.
    bool alive();
    // The exit status once the process ended (-1 while running, 128+n on signal n).
    int exitCode() const { return exitCode_; }

    // Kills the whole process group and reaps it; removes the pipes' socket files, the adopted
    // ones and the pipes' folder.
    void kill() noexcept;
    // Socket files the suite made itself (its single-instance pipe): removed with it, also
    // when we are ended by a signal.
    void adoptSocketFiles(const QStringList& files);

    // Sends SIGKILL to the process group unless its leader was already reaped (safe from
    // another thread).
    static void killGroup(pid_t pgid) noexcept;

    // The socket file of the suite's pipe called name, once started: in its own folder, or
    // where its runtime puts them when it cannot have one.
    QString socketPath(const QString& name) const;
    // The socket file of the pipe it listens on for us.
    QString pipeSocket() const { return socketPath(pipeName_); }
    // True when its sockets are in a folder of its own that no other user can reach.
    bool socketsPrivate() const { return !pipeFolder_.isEmpty() && socketFolder_ == pipeFolder_; }

    // Where a suite using profileDir keeps its temporary files.
    static QString tempFolder(const QString& profileDir);

private:
    void reap() noexcept;
    // Ends a child not yet recorded for the signal handlers.
    void abandon() noexcept;
    void removeLeftovers() noexcept;

    pid_t pid_ = 0;
    int exitCode_ = -1;
    QString pipeName_;
    QString singleInstanceName_;
    QString pipeFolder_;    // made for this start; removed with the suite
    QString socketFolder_;  // where its sockets are: pipeFolder_, /tmp or /var/tmp
    QStringList adopted_;
};

}  // namespace tsl
