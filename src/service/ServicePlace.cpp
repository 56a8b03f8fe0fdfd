/*
 * Finds and guards the local socket through which clients reach the service. A client checks that
 * the folder and socket are its own user's, connects without waiting and checks the peer's user,
 * telling no service, a foreign one and one that fails apart. The service takes a socket handed
 * over by the service manager, or else makes its private folder, clears a socket left by one that
 * ended, and puts a listening socket in place under the name in one step. closeListener removes
 * that name only while it still leads to the socket this process made.
 */
#include "service/ServicePlace.h"

#include "common/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tsl::service {

namespace {

// Calls waiting to be accepted; beyond these a further connect fails with EAGAIN, which a client
// reads as a service that takes no calls.
constexpr int kBacklog = 64;
constexpr int kFirstInheritedFd = 3;  // SD_LISTEN_FDS_START

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = encodeFileName(path);
    // The name must leave room for the closing zero that zeroing the address puts after it: with
    // Linux's 108-byte sun_path a name of 107 bytes fits, one of 108 does not.
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
        return false;
    }
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

// Our user's folder that no one else may enter or change: empty when it is, else what is wrong.
// missing is set when there is nothing at the name, or nothing of ours can be.
QString checkFolder(const QString& folder, bool& missing) {
    missing = false;
    struct stat st {};
    // lstat, so a link at the name is not followed and is reported as not a folder.
    if (::lstat(encodeFileName(folder).constData(), &st) != 0) {
        // A folder above that we may not search holds no service of ours either (sudo -u
        // with the caller's XDG_RUNTIME_DIR): as good as nothing there.
        missing = errno == ENOENT || errno == ENOTDIR || errno == EACCES;
        return QStringLiteral("%1: %2").arg(printableFileName(folder), errorText(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        return QStringLiteral("%1 is not a folder").arg(printableFileName(folder));
    }
    if (st.st_uid != ::geteuid()) {
        return QStringLiteral("the folder %1 belongs to another user")
            .arg(printableFileName(folder));
    }
    // Any permission bit for group or others counts, mode 0710 as much as 0777.
    if ((st.st_mode & 077) != 0) {
        return QStringLiteral("others may enter the folder %1").arg(printableFileName(folder));
    }
    return QString();
}

// Our user's socket at path: empty when it is, else what is wrong.
QString checkSocket(const QString& path, bool& missing, struct stat& st) {
    missing = false;
    // Only ENOENT counts as missing here; any other failure is a problem the caller reports.
    if (::lstat(encodeFileName(path).constData(), &st) != 0) {
        missing = errno == ENOENT;
        return QStringLiteral("%1: %2").arg(printableFileName(path), errorText(errno));
    }
    if (!S_ISSOCK(st.st_mode)) {
        return QStringLiteral("%1 is not a socket").arg(printableFileName(path));
    }
    if (st.st_uid != ::geteuid()) {
        return QStringLiteral("the socket %1 belongs to another user").arg(printableFileName(path));
    }
    return QString();
}

// Connects without waiting: a full backlog means a service that does not take its calls.
int connectTo(const sockaddr_un& address, int& error) {
    // Non-blocking only for the connect; it is set back to blocking once connected, so later reads
    // and writes wait as usual.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    int r = 0;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool isListeningUnixSocket(int fd) {
    int value = 0;
    socklen_t size = sizeof value;
    // All three must hold: a local stream socket on which listen has been called.
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &size) != 0 || value != AF_UNIX) {
        return false;
    }
    size = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) != 0 || value != SOCK_STREAM) {
        return false;
    }
    size = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &size) == 0 && value != 0;
}

// The first descriptor the service manager passed, if it passed any to us.
int inheritedSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    // LISTEN_PID must be our own pid, so variables meant for a process that started us are not
    // taken as ours; only descriptor 3 is used, however many are passed.
    const bool forUs = pid != nullptr && fds != nullptr &&
                       std::strtol(pid, nullptr, 10) == static_cast<long>(::getpid()) &&
                       std::strtol(fds, nullptr, 10) >= 1;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    // The variables are removed either way, so the suites started later do not see them.
    if (!forUs) {
        return -1;
    }
    // Not to be inherited by the suites.
    ::fcntl(kFirstInheritedFd, F_SETFD, FD_CLOEXEC);
    return kFirstInheritedFd;
}

bool makeFolder(const QString& folder, QString& error) {
    bool missing = false;
    QString problem = checkFolder(folder, missing);
    if (missing) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The result of making the parents is not checked; a failure shows in the mkdir below.
        QDir().mkpath(parent);
        // EEXIST is let pass since another process may make the folder meanwhile; the second check
        // then decides whether it is ours and private.
        if (::mkdir(encodeFileName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            error = QStringLiteral("the folder %1 cannot be made: %2")
                        .arg(printableFileName(folder), errorText(errno));
            return false;
        }
        problem = checkFolder(folder, missing);
    }
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    return true;
}

}  // namespace

QString serviceFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored and the user's cache location used instead.
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        return decodeFileName(runtime) + QStringLiteral("/tessaloom");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Brovantis/Tessaloom/service");
}

QString serviceSocketPath() {
    return serviceFolder() + QStringLiteral("/extract.sock");
}

bool peerIsOurUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The answer must fill the whole ucred, and the peer's uid must be our effective one.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

Reached reachService(const QString& socketPath) {
    Reached reached;
    sockaddr_un address{};
    if (!fillAddress(socketPath, address)) {
        return reached;  // no service can listen at a name that long
    }
    bool missing = false;
    // A problem with the folder skips the socket check, and the folder's missing flag decides: a
    // folder we may not search gives no service, not a foreign one.
    QString problem = checkFolder(QFileInfo(socketPath).absolutePath(), missing);
    if (problem.isEmpty()) {
        struct stat st {};
        problem = checkSocket(socketPath, missing, st);
    }
    // Nothing at either name returns reached as first made, as for a name too long.
    if (missing) {
        return reached;
    }
    if (!problem.isEmpty()) {
        reached.state = Reach::Foreign;
        reached.reason = problem;
        return reached;
    }
    int error = 0;
    const int fd = connectTo(address, error);
    if (fd < 0) {
        if (error == ECONNREFUSED || error == ENOENT) {
            return reached;  // left behind by a service that ended
        }
        reached.state = Reach::Failed;
        // EAGAIN here is the full backlog of a service that does not accept.
        reached.reason = error == EAGAIN ? QStringLiteral("it takes no calls")
                                         : QStringLiteral("%1: %2").arg(
                                               printableFileName(socketPath), errorText(error));
        return reached;
    }
    // The file may be ours while the process listening on it is another user's.
    if (!peerIsOurUser(fd)) {
        ::close(fd);
        reached.state = Reach::Foreign;
        reached.reason = QStringLiteral("the socket %1 is answered by another user")
                             .arg(printableFileName(socketPath));
        return reached;
    }
    reached.state = Reach::Connected;
    reached.fd = fd;
    return reached;
}

Listener listenForClients(const QString& socketPath) {
    Listener listener;
    listener.path = socketPath;
    const int inherited = inheritedSocket();
    if (inherited >= 0) {
        // A descriptor handed over but not listening is an error; no socket of our own is made
        // instead.
        if (!isListeningUnixSocket(inherited)) {
            listener.error =
                QStringLiteral("the socket handed over is not a listening local socket");
            return listener;
        }
        listener.fd = inherited;
        listener.inherited = true;
        return listener;
    }
    sockaddr_un address{};
    if (!fillAddress(socketPath, address)) {
        listener.error =
            QStringLiteral("the socket's name %1 is too long").arg(printableFileName(socketPath));
        return listener;
    }
    if (!makeFolder(QFileInfo(socketPath).absolutePath(), listener.error)) {
        return listener;
    }
    bool missing = false;
    struct stat st {};
    const QString problem = checkSocket(socketPath, missing, st);
    // A name that lstat fails on for any reason but ENOENT is not missing, so its problem is
    // reported rather than the name replaced.
    if (!missing) {
        if (!problem.isEmpty()) {
            listener.error = problem;
            return listener;
        }
        int error = 0;
        const int other = connectTo(address, error);
        // A call taken, or refused only for a full backlog, means a live service holds the name.
        if (other >= 0 || error == EAGAIN) {
            if (other >= 0) {
                ::close(other);
            }
            listener.error = QStringLiteral("a service already listens on %1")
                                 .arg(printableFileName(socketPath));
            return listener;
        }
        // Left by a service that ended without removing it.
        ::unlink(encodeFileName(socketPath).constData());
    }
    // Made under a name of its own and put in place listening: a run that finds the name
    // finds it taking calls (one that found it bound but not yet listening would take it for
    // one left by a service that ended).
    const QString fresh = QFileInfo(socketPath).absolutePath() +
                          QStringLiteral("/.new-%1").arg(static_cast<qint64>(::getpid()));
    // The fresh name is unlinked before binding, clearing what an earlier process with the same
    // pid left there.
    const QByteArray freshName = encodeFileName(fresh);
    sockaddr_un freshAddress{};
    if (!fillAddress(fresh, freshAddress)) {
        listener.error =
            QStringLiteral("the socket's name %1 is too long").arg(printableFileName(socketPath));
        return listener;
    }
    ::unlink(freshName.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        listener.error = errorText(errno);
        return listener;
    }
    // chmod leaves the socket to our user alone; rename puts the listening socket at the name in
    // one step, replacing anything there; errno comes from whichever of the four calls failed.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&freshAddress), sizeof freshAddress) != 0 ||
        ::chmod(freshName.constData(), 0600) != 0 || ::listen(fd, kBacklog) != 0 ||
        ::rename(freshName.constData(), encodeFileName(socketPath).constData()) != 0) {
        listener.error =
            QStringLiteral("%1: %2").arg(printableFileName(socketPath), errorText(errno));
        ::unlink(freshName.constData());
        ::close(fd);
        return listener;
    }
    // Device and inode mark this socket as ours, so closeListener will not remove one a later
    // service put at the name.
    if (::lstat(encodeFileName(socketPath).constData(), &st) == 0) {
        listener.device = st.st_dev;
        listener.inode = st.st_ino;
    }
    listener.fd = fd;
    return listener;
}

void closeListener(Listener& listener) {
    if (listener.fd < 0) {
        return;
    }
    // A handed-over socket's name is left in place, since this process did not make it.
    if (!listener.inherited) {
        struct stat st {};
        const QByteArray name = encodeFileName(listener.path);
        // Unlinked only while the name still leads to the socket made here.
        if (::lstat(name.constData(), &st) == 0 && st.st_dev == listener.device &&
            st.st_ino == listener.inode) {
            ::unlink(name.constData());
        }
    }
    ::close(listener.fd);
    // Set to -1 so a second call returns at once.
    listener.fd = -1;
}

}  // namespace tsl::service
