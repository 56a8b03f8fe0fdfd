#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The local socket a suite listens on for us. Its name is in a folder every user may write
// to, so it must not be guessable, and whoever answers on it must be our suite.
namespace tsl {

// A fresh pipe name: our process id (which tells our suites apart) and 128 random bits from
// the kernel. Throws SuiteError when the kernel gives none.
QString newSuitePipeName();

enum class PipeState {
    Missing,       // no socket there (yet)
    NotListening,  // our socket, but nobody accepts on it (yet, or any more)
    Ours,          // our user's socket, answered by the suite we started
    Foreign,       // anything else: never to be connected to
};

struct PipeCheck {
    PipeState state = PipeState::Missing;
    QString reason;  // for Foreign: what was wrong
};

// Looks at the socket file: a socket of our own user, in a folder others cannot replace it in,
// and (connecting to it) answered by suite or a process of its process group.
PipeCheck checkSuitePipe(const QString& socketPath, pid_t suite);

// The socket files the processes of group have bound (the suite's own single-instance pipe
// among them): a killed suite leaves them behind.
QStringList socketFilesBoundBy(pid_t group);

// Removes the socket file at path if it is a socket of our own user (never another's).
void removeOwnSocket(const QString& path) noexcept;

// Removes the pipe sockets that earlier runs of this user left (ended by a crash or SIGKILL):
// only sockets of our user that nobody listens on any more.
void removeStaleSuiteSockets();

}  // namespace tsl
