/*
 * Names, vets and cleans up the local sockets an office suite uses. Names come from
 * newSuitePipeName (random) and singleInstancePipeName (an MD5 of the profile URL the runtime
 * rebuilds), and pipeSocketIn places them in a folder from makePipeFolder or in a shared temp
 * folder. checkSuitePipe judges a socket by lstat, the folder's mode and the listener's
 * credentials, and hands back the connection it made to check it. socketFilesBoundBy finds the
 * sockets a process group bound through /proc, using parseUnixSocketLine. The removal functions
 * unlink only sockets owned by our uid.
 */
#include "sheets/process/SuitePipe.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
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

// Connects to the socket at path; the descriptor, or -1 with errno set. Without waiting, a
// listener whose queue is full fails with EAGAIN instead of blocking.
int connectTo(const QByteArray& path, bool wait = true) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero that the zeroed address supplies, so a path of
    // exactly sizeof sun_path bytes is refused too (with 108 bytes, at most 107).
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // CLOEXEC keeps the descriptor out of any program exec'd later.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) {
        return -1;
    }
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // close may overwrite errno, so the connect error is saved and restored for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool inGroup(pid_t pid, pid_t group) {
    // Comparing pid to group first counts the leader even when getpgid fails; getpgid gives -1 for
    // a gone process, which never matches a positive group.
    return pid == group || ::getpgid(pid) == group;
}

QString folderOf(const QString& path) {
    // Drops the last component: "/tmp/x/sock" gives "/tmp/x".
    return path.section(QLatin1Char('/'), 0, -2);
}

QString ownerText(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    // When 16 KiB is too small, getpwuid_r fails and the uid-only text is used.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        return QStringLiteral("user %1 (uid %2)")
            .arg(QString::fromLocal8Bit(found->pw_name), QString::number(uid));
    }
    return QStringLiteral("uid %1").arg(uid);
}

QString kindOf(mode_t mode) {
    // S_ISLNK can only hold because the callers use lstat.
    return S_ISSOCK(mode)  ? QStringLiteral("socket")
           : S_ISREG(mode) ? QStringLiteral("file")
           : S_ISLNK(mode) ? QStringLiteral("symbolic link")
           : S_ISDIR(mode) ? QStringLiteral("folder")
                           : QStringLiteral("special file");
}

// The names in folder (without "." and ".."), as bytes.
std::vector<QByteArray> entriesOf(const QByteArray& folder) {
    std::vector<QByteArray> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// A pipe folder another run of ours left: ours, private, its program gone, nobody listening.
bool isStalePipeFolder(const QByteArray& path, const QByteArray& name) {
    // "tsl-<pid>-XXXXXX"
    const QList<QByteArray> parts = name.split('-');
    bool numeric = false;
    // "tsl-1234-Ab3xYz" splits into three parts; any extra '-' or a suffix other than mkdtemp's
    // six characters rejects the name.
    const pid_t maker = parts.size() == 3 ? parts[1].toInt(&numeric) : 0;
    if (!numeric || maker <= 0 || parts[2].size() != 6) {
        return false;
    }
    struct stat st {};
    // lstat, so a symbolic link to a folder is not followed; the mode must be exactly mkdtemp's
    // 0700.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 07777) != 0700) {
        return false;
    }
    // kill with signal 0 succeeding, or failing with EPERM, means some process has that id; only
    // ESRCH counts as gone. Our own folders are never stale.
    if (maker == ::getpid() || ::kill(maker, 0) == 0 || errno != ESRCH) {
        return false;  // its program still runs (or the number is someone else's now)
    }
    for (const QByteArray& entry : entriesOf(path)) {
        // Without waiting, so a busy listener cannot stall the sweep.
        const int fd = connectTo(path + '/' + entry, false);
        if (fd >= 0) {
            ::close(fd);
            return false;  // someone listens there
        }
        // Other errors, such as ECONNREFUSED or an entry that is no socket, count as nobody
        // listening.
        if (errno == EAGAIN) {
            return false;  // so many wait there that the listener cannot take one more
        }
    }
    return true;
}

}  // namespace

QString newSuitePipeName() {
    unsigned char bits[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so it loops until all 16 are filled.
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero return is treated as failure too, so the loop cannot spin.
        if (n <= 0) {
            throw SuiteError(QStringLiteral("No random numbers for a private pipe name: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        got += static_cast<size_t>(n);
    }
    // For pid 4321: "tessaloom-pipe-4321-" followed by 32 lowercase hex digits.
    return QStringLiteral("tessaloom-pipe-%1-%2")
        .arg(::getpid())
        .arg(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(bits), sizeof bits).toHex()));
}

QString singleInstancePipeName(const QString& profileDir) {
    // The runtime hashes the profile's URL as it makes it again from the folder's name (not as
    // we gave it): every byte escaped but letters, digits and !$&'()*+,-./:=@_~, and the
    // escapes in upper case, in its UTF-16 as it lies in memory.
    static constexpr char kKept[] = "!$&'()*+,-./:=@_~";
    QString url = QStringLiteral("file://");
    for (const char c : encodeFileName(profileDir)) {
        const auto byte = static_cast<unsigned char>(c);
        // isalnum may accept high bytes in some locales; byte < 0x80 keeps only ASCII.
        if (std::isalnum(byte) && byte < 0x80) {
            url += QLatin1Char(c);
        } else if (byte != 0 && std::strchr(kKept, c)) {
            url += QLatin1Char(c);
        } else {
            // Zero-padded to two digits, then upper-cased: 0xe4 gives "%E4".
            url += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    // Hashes the raw UTF-16 units in host byte order, two bytes each.
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(url.utf16()), url.size() * 2),
        QCryptographicHash::Md5);
    QString hex;
    for (const char byte : md5) {
        // No padding: byte 0x0a gives "a", not "0a", so the name may have fewer than 32 digits.
        hex += QString::number(static_cast<unsigned char>(byte), 16);
    }
    return QStringLiteral("SingleOfficeIPC_") + hex;
}

QString pipeSocketIn(const QString& folder, const QString& name) {
    // Folder /tmp, uid 1000, name X gives "/tmp/OSL_PIPE_1000_X".
    return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(folder, QString::number(::getuid()), name);
}

QString makePipeFolder() {
    int error = 0;
    for (const char* base : {"/tmp", "/var/tmp"}) {
        // mkdtemp replaces XXXXXX in place and creates the folder with mode 0700.
        QByteArray path = QByteArray(base) + "/tsl-" + QByteArray::number(::getpid()) + "-XXXXXX";
        if (::mkdtemp(path.data())) {
            return QString::fromLatin1(path);
        }
        // Keeps the first failure, the one for /tmp.
        error = error ? error : errno;
    }
    throw SuiteError(QStringLiteral("No folder can be made for the office suite's pipes: "
                                    "/tmp: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(error))));
}

void removePipeFolder(const QString& folder) noexcept {
    // Any exception from the file-name helpers is swallowed to keep the noexcept promise.
    try {
        const QByteArray path = encodeFileName(folder);
        for (const QByteArray& name : entriesOf(path)) {
            // Anything that is not a socket of ours stays, and then rmdir fails and leaves the
            // folder.
            removeOwnSocket(decodeFileName(path + '/' + name));
        }
        ::rmdir(path.constData());
    } catch (...) {
    }
}

QString heldByAnother(const QString& path) {
    struct stat st {};
    // Nothing there counts as free, like a file of our own.
    if (::lstat(encodeFileName(path).constData(), &st) != 0 || st.st_uid == ::getuid()) {
        // Ours, the suite's runtime replaces it (one still answering cannot be: every profile,
        // and so every single-instance name, is locked to one program of ours).
        return {};
    }
    return QStringLiteral("a %1 of %2").arg(kindOf(st.st_mode), ownerText(st.st_uid));
}

PipeCheck checkSuitePipe(const QString& socketPath, pid_t suite) {
    const QByteArray path = encodeFileName(socketPath);
    struct stat st {};
    // lstat, so a symbolic link at the name is judged as itself and ends up Foreign.
    if (::lstat(path.constData(), &st) != 0) {
        return {PipeState::Missing, {}, {}};
    }
    if (st.st_uid != ::getuid()) {
        return {PipeState::Foreign,
                QStringLiteral("the name of its pipe %1 is taken: a %2 of %3 is there")
                    .arg(socketPath, kindOf(st.st_mode), ownerText(st.st_uid)),
                {}};
    }
    if (!S_ISSOCK(st.st_mode)) {
        return {PipeState::Foreign, QStringLiteral("%1 is not a socket").arg(socketPath), {}};
    }
    // In a folder anyone may write to, only the sticky bit keeps others from swapping it.
    struct stat folder {};
    // A world-writable folder without the sticky bit is refused; a private 0700 folder passes.
    if (::stat(encodeFileName(folderOf(socketPath)).constData(), &folder) != 0 ||
        ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX))) {
        return {PipeState::Foreign,
                QStringLiteral("%1 is in a folder where others may replace it").arg(socketPath),
                {}};
    }
    UniqueFd fd(connectTo(path));
    // Refused or absent: the suite may still be starting, or has ended.
    if (fd.get() < 0) {
        return {PipeState::NotListening, {}, {}};
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the uid and pid of the process that listened.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return {PipeState::Foreign,
                QStringLiteral("%1: its owner cannot be checked: %2")
                    .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno))),
                {}};
    }
    if (peer.uid != ::getuid()) {
        return {
            PipeState::Foreign,
            QStringLiteral("its pipe %1 is answered by %2").arg(socketPath, ownerText(peer.uid)),
            {}};
    }
    // A child of the suite in its group may be the one answering.
    if (!inGroup(peer.pid, suite)) {
        return {PipeState::Foreign,
                QStringLiteral("%1 is answered by process %2, not by our office suite (process %3)")
                    .arg(socketPath, QString::number(peer.pid), QString::number(suite)),
                {}};
    }
    // The checked connection moves into the result, ready for use.
    return {PipeState::Ours, {}, std::move(fd)};
}

QStringList socketFilesBoundBy(pid_t group) {
    // The inodes of the sockets its processes hold, then their names from the socket table
    // of the group's own network namespace.
    QSet<QByteArray> inodes;
    // Every numeric /proc entry is looked at; those outside the group are skipped.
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
            // readlink adds no terminating zero. "socket:[12345]" gives n = 14, and the inode is
            // the n - 9 = 5 bytes after "socket:[", without "]".
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n > 8 && std::strncmp(target, "socket:[", 8) == 0) {
                inodes.insert(QByteArray(target + 8, static_cast<qsizetype>(n - 9)));
            }
        }
    }
    QStringList files;
    // The table of the leader's namespace; once the leader is gone, opening fails and the list is
    // empty.
    QFile table(QStringLiteral("/proc/%1/net/unix").arg(group));
    if (inodes.isEmpty() || !table.open(QIODevice::ReadOnly)) {
        return files;
    }
    for (const QByteArray& line : table.readAll().split('\n')) {
        const UnixSocketLine fields = parseUnixSocketLine(line);
        // Unbound sockets have no path, and abstract ones do not start with '/': only files are
        // kept.
        if (fields.path.startsWith('/') && inodes.contains(fields.inode)) {
            files << decodeFileName(fields.path);
        }
    }
    return files;
}

UnixSocketLine parseUnixSocketLine(const QByteArray& line) {
    // "Num RefCount Protocol Flags Type St Inode Path": seven fields, the inode padded with
    // spaces, then one space and the path as it is (spaces included).
    UnixSocketLine parsed;
    qsizetype at = 0;
    const qsizetype n = line.size();
    // Each field is spaces skipped, then non-spaces read; an empty field, as on the trailing blank
    // line, rejects the line.
    for (int field = 0; field < 7; ++field) {
        while (at < n && line[at] == ' ') {
            ++at;
        }
        const qsizetype start = at;
        while (at < n && line[at] != ' ') {
            ++at;
        }
        if (at == start) {
            return {};
        }
        if (field == 6) {
            parsed.inode = line.mid(start, at - start);
        }
    }
    // at sits on the space after the inode; the path starts one byte later, so "… 12345 /tmp/a b"
    // gives the path "/tmp/a b".
    if (at < n) {
        parsed.path = line.mid(at + 1);
    }
    return parsed;
}

void removeOwnSocket(const QString& path) noexcept {
    try {
        const QByteArray bytes = encodeFileName(path);
        struct stat st {};
        // lstat, so a link is never followed; only our own sockets are unlinked.
        if (::lstat(bytes.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_uid == ::getuid()) {
            ::unlink(bytes.constData());
        }
    } catch (...) {
    }
}

void removeStaleSuiteSockets() {
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        const QByteArray base(folder);
        const QByteArray uid = QByteArray::number(::getuid());
        for (const QByteArray& name : entriesOf(base)) {
            const QByteArray path = base + '/' + name;
            // tsl- entries are judged as pipe folders only, never as sockets.
            if (name.startsWith("tsl-")) {
                if (isStalePipeFolder(path, name)) {
                    removePipeFolder(QString::fromLatin1(path));
                }
                continue;
            }
            bool ours = false;
            for (const char* prefix : kOurPrefixes) {
                // For uid 1000, "OSL_PIPE_1000_tessaloom-pipe-" or
                // "OSL_PIPE_1000_SingleOfficeIPC_".
                ours = ours || name.startsWith("OSL_PIPE_" + uid + '_' + prefix);
            }
            struct stat st {};
            if (!ours || ::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
                st.st_uid != ::getuid()) {
                continue;
            }
            // Without waiting, as in isStalePipeFolder.
            const int fd = connectTo(path, false);
            if (fd >= 0) {
                ::close(fd);  // someone listens: alive
                continue;
            }
            // Only a refused connection, a socket with no listener, is unlinked; EAGAIN (a busy
            // listener) and other errors leave the socket.
            if (errno == ECONNREFUSED) {
                ::unlink(path.constData());
            }
        }
    }
}

}  // namespace tsl
