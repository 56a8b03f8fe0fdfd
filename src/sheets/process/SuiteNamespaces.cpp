#include "sheets/process/SuiteNamespaces.h"

#include "common/FileNames.h"

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tsl {

namespace {

// "<id> <id> 1": maps our id to itself. No formatting library: this runs between fork and exec.
size_t mapLine(char (&out)[64], unsigned id) noexcept {
    char digits[16];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id != 0);
    size_t at = 0;
    for (int twice = 0; twice < 2; ++twice) {
        for (size_t i = count; i-- > 0;) {
            out[at++] = digits[i];
        }
        out[at++] = ' ';
    }
    out[at++] = '1';
    out[at++] = '\n';
    return at;
}

void writeFile(const char* path, const char* text, size_t length) noexcept {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, text, length);
        ::close(fd);
    }
}

// The namespaces obtained of net plus more: as root directly, else in a user namespace.
int tryNamespaces(int more) noexcept {
    if (::unshare(CLONE_NEWNET | more) == 0) {
        return CLONE_NEWNET | more;
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | more) != 0) {
        return 0;
    }
    char line[64];
    writeFile("/proc/self/setgroups", "deny", 4);
    writeFile("/proc/self/uid_map", line, mapLine(line, uid));
    writeFile("/proc/self/gid_map", line, mapLine(line, gid));
    return CLONE_NEWUSER | CLONE_NEWNET | more;
}

std::string realPath(const QString& path) {
    char real[PATH_MAX];
    return ::realpath(encodeFileName(path).constData(), real) ? std::string(real) : std::string();
}

bool isWithin(const std::string& path, const std::string& folder) {
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// The flags the kernel locks on a mount seen from a user namespace: a remount that leaves
// one of them out is refused.
unsigned long lockedFlags(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return 0;
    }
    unsigned long flags = 0;
    const std::pair<unsigned long, unsigned long> pairs[] = {
        {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME},
    };
    for (const auto& [statFlag, mountFlag] : pairs) {
        if (vfs.f_flag & statFlag) {
            flags |= mountFlag;
        }
    }
    return flags;
}

}  // namespace

SuiteNamespaces::SuiteNamespaces(const QStringList& keepWritable, bool privateTemp)
    : privateTemp_(privateTemp) {
    if (!privateTemp_) {
        return;
    }
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        const std::string real = realPath(QString::fromLatin1(folder));
        bool seen = real.empty();
        for (const ReadOnly& r : readOnly_) {
            seen = seen || r.path == real;
        }
        if (!seen) {
            readOnly_.push_back({real, lockedFlags(real)});
        }
    }
    for (const QString& folder : keepWritable) {
        const std::string real = realPath(folder);
        for (const ReadOnly& r : readOnly_) {
            if (!real.empty() && isWithin(real, r.path)) {
                writableAgain_.push_back(real);
                break;
            }
        }
    }
}

bool SuiteNamespaces::makeTempReadOnly() const noexcept {
    // Our mounts must not spread back to the namespace we came from (as root they would,
    // and outlive the suite).
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    // The folders that stay writable first, so that the recursive binds below carry them:
    // the read-only remount is of the top mount only.
    for (const std::string& folder : writableAgain_) {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
    }
    for (const ReadOnly& r : readOnly_) {
        if (::mount(r.path.c_str(), r.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount(nullptr, r.path.c_str(), nullptr,
                    MS_REMOUNT | MS_BIND | MS_RDONLY | r.keepFlags, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

SocketPlace SuiteNamespaces::enterInChild() const noexcept {
    int got = privateTemp_ ? tryNamespaces(CLONE_NEWNS) : 0;
    if (got == 0) {
        // No user namespaces (a mount namespace alone needs privileges), or none with mounts.
        got = tryNamespaces(0);
    }
    if (got & CLONE_NEWNS) {
        // Refused (a user namespace without the right to mount, as some systems' security
        // modules make it): the sockets go where they always went, which is found out below.
        makeTempReadOnly();
    }
    // The runtime's own test, made after the mounts.
    return ::access("/tmp", W_OK) == 0       ? SocketPlace::Tmp
           : ::access("/var/tmp", W_OK) == 0 ? SocketPlace::VarTmp
                                             : SocketPlace::OwnFolder;
}

}  // namespace tsl
