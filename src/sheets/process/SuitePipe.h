#pragma once

#include "common/UniqueFd.h"
#include "sheets/SuiteError.h"

#include <QString>
#include <QStringList>

#include <utility>

#include <sys/types.h>

// The local sockets of a suite: the pipe it listens on for us, and the single-instance pipe
// its runtime always makes. They are made in a folder of our own where the system allows it
// (see SuiteNamespaces); otherwise in a folder every user may write to, so that the name of
// ours must not be guessable, and whoever answers on it must be our suite.
namespace tsl {

// A name of the suite's pipes that another user holds where the suite must make it: the
// suite cannot start, and the message says who is in the way.
class SuitePipeTakenError : public SuiteError {
public:
    using SuiteError::SuiteError;
};

// A fresh pipe name: our process id (which tells our suites apart) and 128 random bits from
// the kernel. Throws SuiteError when the kernel gives none.
QString newSuitePipeName();

// The name of the single-instance pipe a suite with the profile folder profileDir makes (its
// runtime's: the MD5 of the profile's URL in UTF-16, each byte in hex without padding).
// profileDir is absolute, and exists (the runtime takes the URL from the folder).
QString singleInstancePipeName(const QString& profileDir);

// Where the suite's runtime puts the pipe called name when it makes its sockets in folder.
QString pipeSocketIn(const QString& folder, const QString& name);

// A new folder for one suite's sockets: /tmp/tsl-<our process id>-XXXXXX (or under
// /var/tmp), 0700, and short: a socket's path must fit in 108 bytes. Throws SuiteError when
// neither can be written.
QString makePipeFolder();
// Removes our sockets in a pipe folder of ours, then the folder itself.
void removePipeFolder(const QString& folder) noexcept;

// Empty when nothing is at path or it is ours; otherwise what is there and whose, for a
// message: "a file of user alice (uid 1001)".
QString heldByAnother(const QString& path);

enum class PipeState {
    Missing,       // no socket there (yet)
    NotListening,  // our socket, but nobody accepts on it (yet, or any more)
    Ours,          // our user's socket, answered by the suite we started
    Foreign,       // anything else: never to be connected to
};

struct PipeCheck {
    PipeState state = PipeState::Missing;
    QString reason;       // for Foreign: what was wrong
    UniqueFd connection;  // for Ours: the connection made to check it, to be used as it is
};

// Looks at the socket file: a socket of our own user, in a folder others cannot replace it in,
// and (connecting to it) answered by suite or a process of its process group.
PipeCheck checkSuitePipe(const QString& socketPath, pid_t suite);

// The socket files the processes of group have bound (the suite's own single-instance pipe
// among them): a killed suite leaves them behind.
QStringList socketFilesBoundBy(pid_t group);

// One line of the kernel's table of local sockets (/proc/net/unix): the socket's inode and
// the path it is bound to (empty for one without). Read by fields: a path may hold spaces.
struct UnixSocketLine {
    QByteArray inode;
    QByteArray path;
};
UnixSocketLine parseUnixSocketLine(const QByteArray& line);

// Removes the socket file at path if it is a socket of our own user (never another's).
void removeOwnSocket(const QString& path) noexcept;

// Removes what earlier runs of this user left (ended by a crash or SIGKILL): pipe sockets
// nobody listens on any more, and pipe folders of ours whose program is gone and in which
// nobody listens.
void removeStaleSuiteSockets();

}  // namespace tsl
