#include "sheets/process/SuitePipe.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tsl {

namespace {

// The socket-name prefixes of what our suites make: the pipe we name, and the suite's own
// single-instance pipe.
constexpr const char* kOurPrefixes[] = {"tessaloom-pipe-", "SingleOfficeIPC_"};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Connects to the socket at path; the descriptor, or -1 with errno set.
int connectTo(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool inGroup(pid_t pid, pid_t group) {
    return pid == group || ::getpgid(pid) == group;
}

QString folderOf(const QString& path) {
    return path.section(QLatin1Char('/'), 0, -2);
}

}  // namespace

QString newSuitePipeName() {
    unsigned char bits[16];
    size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw SuiteError(QStringLiteral("No random numbers for a private pipe name: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        got += static_cast<size_t>(n);
    }
    return QStringLiteral("tessaloom-pipe-%1-%2")
        .arg(::getpid())
        .arg(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(bits), sizeof bits).toHex()));
}

PipeCheck checkSuitePipe(const QString& socketPath, pid_t suite) {
    const QByteArray path = encodeFileName(socketPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        return {PipeState::Missing, {}};
    }
    if (!S_ISSOCK(st.st_mode)) {
        return {PipeState::Foreign, QStringLiteral("%1 is not a socket").arg(socketPath)};
    }
    if (st.st_uid != ::getuid()) {
        return {PipeState::Foreign,
                QStringLiteral("%1 belongs to user %2").arg(socketPath).arg(st.st_uid)};
    }
    // In a folder anyone may write to, only the sticky bit keeps others from swapping it.
    struct stat folder {};
    if (::stat(encodeFileName(folderOf(socketPath)).constData(), &folder) != 0 ||
        ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX))) {
        return {PipeState::Foreign,
                QStringLiteral("%1 is in a folder where others may replace it").arg(socketPath)};
    }
    const Fd fd(connectTo(path));
    if (fd.get() < 0) {
        return {PipeState::NotListening, {}};
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return {PipeState::Foreign,
                QStringLiteral("%1: its owner cannot be checked: %2")
                    .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    if (peer.uid != ::getuid()) {
        return {PipeState::Foreign,
                QStringLiteral("%1 is answered by user %2").arg(socketPath).arg(peer.uid)};
    }
    if (!inGroup(peer.pid, suite)) {
        return {PipeState::Foreign, QStringLiteral("%1 is answered by process %2, not by our "
                                                   "office suite (process %3)")
                                        .arg(socketPath)
                                        .arg(peer.pid)
                                        .arg(suite)};
    }
    return {PipeState::Ours, {}};
}

QStringList socketFilesBoundBy(pid_t group) {
    // The inodes of the sockets its processes hold, then their names from the socket table
    // of the group's own network namespace.
    QSet<QByteArray> inodes;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric || !inGroup(pid, group)) {
            continue;
        }
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System)) {
            char target[64];
            const QByteArray link = (fdFolder + QLatin1Char('/') + fd).toLatin1();
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n > 8 && std::strncmp(target, "socket:[", 8) == 0) {
                inodes.insert(QByteArray(target + 8, static_cast<qsizetype>(n - 9)));
            }
        }
    }
    QStringList files;
    QFile table(QStringLiteral("/proc/%1/net/unix").arg(group));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly)) {
        return files;
    }
    // "Num RefCount Protocol Flags Type St Inode Path"
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields[7].startsWith('/') && inodes.contains(fields[6])) {
            files << decodeFileName(fields[7]);
        }
    }
    return files;
}

void removeOwnSocket(const QString& path) noexcept {
    try {
        const QByteArray bytes = encodeFileName(path);
        struct stat st {};
        if (::lstat(bytes.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_uid == ::getuid()) {
            ::unlink(bytes.constData());
        }
    } catch (...) {
    }
}

void removeStaleSuiteSockets() {
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        const QDir dir(QString::fromLatin1(folder));
        QStringList patterns;
        for (const char* prefix : kOurPrefixes) {
            patterns
                << QStringLiteral("OSL_PIPE_%1_%2*").arg(::getuid()).arg(QLatin1String(prefix));
        }
        for (const QString& name : dir.entryList(patterns, QDir::System | QDir::Files)) {
            const QByteArray path = encodeFileName(dir.filePath(name));
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
                st.st_uid != ::getuid()) {
                continue;
            }
            const int fd = connectTo(path);
            if (fd >= 0) {
                ::close(fd);  // someone listens: alive
                continue;
            }
            if (errno == ECONNREFUSED) {
                ::unlink(path.constData());
            }
        }
    }
}

}  // namespace tsl
