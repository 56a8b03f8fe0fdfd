#include "sheets/FileKind.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tsl {

namespace {

// How often an open that a lease holds up is tried again.
constexpr std::chrono::milliseconds kLeasePoll(20);

QString kindName(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a named pipe");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("not a file");
}

FileCheck fromError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return {FileKind::Missing, QStringLiteral("The file does not exist.")};
        case EACCES:
        case EPERM:
            return {FileKind::Unreadable,
                    QStringLiteral("The file cannot be read (permission denied).")};
        default:
            return {FileKind::Unreadable, QStringLiteral("The file cannot be read (%1).")
                                              .arg(QString::fromLocal8Bit(std::strerror(error)))};
    }
}

FileCheck heldByAnother() {
    return {FileKind::Unreadable,
            QStringLiteral("The file cannot be read: another program holds it (a lease) and "
                           "did not let it go in time.")};
}

}  // namespace

FileCheck kindOfFile(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        return {FileKind::Folder, QStringLiteral("The path is a folder, not a file.")};
    }
    if (!S_ISREG(st.st_mode)) {
        return {FileKind::NotRegular,
                QStringLiteral("The path is not a regular file (%1).").arg(kindName(st.st_mode))};
    }
    return {};
}

namespace {

int openRetryingOnSignal(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens for reading the regular file that where (an O_PATH descriptor of name) stands for. A
// conflicting lease makes the open fail at once (O_NONBLOCK) after telling its holder to let
// go: it is tried again until it may or the bound says no. wait false: a held file is taken
// for readable without waiting.
UniqueFd reopen(int where, const QByteArray& name, const struct stat& seen, const OpenBound& bound,
                bool wait, FileCheck& check) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    char through[40];
    std::snprintf(through, sizeof through, "/proc/self/fd/%d", where);
    for (;;) {
        int fd = openRetryingOnSignal(through, kFlags);
        if (fd < 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            // No /proc here: by the name again, still without blocking, and only if it is
            // still the file that was looked at.
            fd = openRetryingOnSignal(name.constData(), kFlags);
        }
        if (fd >= 0) {
            UniqueFd file(fd);
            struct stat st {};
            if (::fstat(fd, &st) != 0) {
                check = fromError(errno);
                return {};
            }
            if (!sameFile(st, seen) || !S_ISREG(st.st_mode)) {
                check = {FileKind::Unreadable,
                         QStringLiteral("The file was replaced while it was being opened.")};
                return {};
            }
            // Reads of a regular file never see O_NONBLOCK, but some network file systems
            // would: it was for the open only.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return file;
        }
        if (errno != EWOULDBLOCK) {
            check = fromError(errno);
            return {};
        }
        if (!wait) {
            return {};
        }
        if (std::chrono::steady_clock::now() + kLeasePoll >= bound.deadline ||
            (bound.givenUp && bound.givenUp())) {
            check = heldByAnother();
            return {};
        }
        std::this_thread::sleep_for(kLeasePoll);
    }
}

OpenedFile openOrLook(const QString& path, const OpenBound& bound, bool wait) {
    OpenedFile opened;
    const QByteArray name = encodeFileName(path);
    if (name.isEmpty()) {
        opened.check = fromError(ENOENT);
        return opened;
    }
    // Follows links: a link to a device is a device.
    const UniqueFd where(openRetryingOnSignal(name.constData(), O_PATH));
    if (where.get() < 0) {
        opened.check = fromError(errno);
        return opened;
    }
    if (::fstat(where.get(), &opened.st) != 0) {
        opened.check = fromError(errno);
        return opened;
    }
    opened.check = kindOfFile(opened.st);
    if (opened.check.kind != FileKind::Readable) {
        return opened;
    }
    opened.fd = reopen(where.get(), name, opened.st, bound, wait, opened.check);
    return opened;
}

}  // namespace

OpenedFile openUserFile(const QString& path, const OpenBound& bound) {
    return openOrLook(path, bound, true);
}

FileCheck checkFile(const QString& path) {
    return openOrLook(path, OpenBound(), false).check;
}

void refuseUnreadableFile(const QString& path, bool missingIsFine) {
    const FileCheck check = checkFile(path);
    if (check.kind == FileKind::Readable || (missingIsFine && check.kind == FileKind::Missing)) {
        return;
    }
    throw SuiteError(check.problem);
}

}  // namespace tsl
