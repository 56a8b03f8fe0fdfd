#pragma once

#include <QString>

#include <sys/types.h>

// Where the service listens, and who may be on either end: a socket in a folder of our own
// user that no one else may enter, answered only by a process of our user, serving only
// processes of our user.
namespace tsl::service {

// $XDG_RUNTIME_DIR/tessaloom, or the user's cache folder's Brovantis/Tessaloom/service where
// XDG_RUNTIME_DIR is unset.
QString serviceFolder();
QString serviceSocketPath();

enum class Reach {
    Connected,  // fd is connected to a process of our user
    Absent,     // no folder, no socket, or nobody listening on it: no service
    Foreign,    // folder or socket not ours, or answered by another user: never used
    Failed,     // ours, but it could not be connected to (reason says why)
};

struct Reached {
    Reach state = Reach::Absent;
    int fd = -1;  // when Connected, the caller's
    QString reason;
};

// Connects to the service listening at socketPath, after looking at the folder and socket
// (never following a link) and, once connected, at who answered.
Reached reachService(const QString& socketPath);

// True when the process at the other end of a connected socket runs as our user.
bool peerIsOurUser(int fd);

// The service's side.
struct Listener {
    int fd = -1;
    QString path;
    bool inherited = false;  // handed over by the service manager (LISTEN_FDS)
    dev_t device = 0;        // of the socket file we made, to remove only that one
    ino_t inode = 0;
    QString error;  // when fd is -1
};

// The socket the service manager handed us (LISTEN_PID, LISTEN_FDS: the first of them), or
// one made at socketPath in a folder made for it (0700). Never takes over a socket someone
// still listens on, nor anything at the name that is not our own. Clears the LISTEN_*
// variables, which the suites would otherwise inherit.
Listener listenForClients(const QString& socketPath);
// Closes it; the socket file we made goes too, unless someone else's is there by now.
void closeListener(Listener& listener);

}  // namespace tsl::service
