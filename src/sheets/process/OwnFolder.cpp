#include "sheets/process/OwnFolder.h"

#include "common/FileNames.h"
#include "common/UniqueFd.h"
#include "sheets/SuiteError.h"
#include "sheets/process/SuiteSignals.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tsl {

namespace {

constexpr int kMostLinks = 40;
// Deeper than any profile; each level costs a descriptor and a small buffer on the stack.
constexpr int kDeepest = 32;
constexpr char kRunPrefix[] = "tessaloom-run-";
constexpr char kRunLock[] = "run.lock";

// Why a folder cannot be used, in a form for messages.
struct Problem {
    enum class Kind { None, Write, Trust };
    Kind kind = Kind::None;
    QString folder;
    QString reason;

    bool any() const { return kind != Kind::None; }
    QString sentence() const {
        return QStringLiteral("%1 cannot be %2 (%3)")
            .arg(printableFileName(folder),
                 kind == Kind::Write ? QStringLiteral("written") : QStringLiteral("used"), reason);
    }
};

QString shown(const QByteArray& path) {
    return path.isEmpty() ? QStringLiteral("/") : decodeFileName(path);
}

Problem writeProblem(const QByteArray& folder, int error) {
    const QString reason = error == EACCES || error == EPERM
                               ? QStringLiteral("permission denied")
                               : QString::fromLocal8Bit(std::strerror(error));
    return {Problem::Kind::Write, shown(folder), reason};
}

Problem trustProblem(const QByteArray& folder, const QString& reason) {
    return {Problem::Kind::Trust, shown(folder), reason};
}

QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QString::number(uid);
}

// A group-writable folder is as safe as one only we may write to when its group is our own
// and lists nobody else (a user's private group, as umask 002 systems make).
bool groupIsOnlyOurs(gid_t gid) {
    if (gid != ::getegid()) {
        return false;
    }
    std::vector<char> buffer(65536);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return false;
    }
    const QString me = userName(::geteuid());
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (QString::fromLocal8Bit(*member) != me) {
            return false;
        }
    }
    return true;
}

// In a user namespace that does not map the system's root (unshare -r, a sandbox), the
// folders root owns (/, /tmp, /home) show the overflow uid: they are the system's, not another
// user's we could name. Outside such a namespace every uid is mapped and this is never true.
bool ownerOutsideOurNamespace(uid_t uid) {
    // The uid such owners show, when no mapping of this namespace gives it: else none.
    static const std::optional<uid_t> unmappedOwner = []() -> std::optional<uid_t> {
        unsigned long overflow = 65534;
        if (std::FILE* f = std::fopen("/proc/sys/kernel/overflowuid", "re")) {
            if (std::fscanf(f, "%lu", &overflow) != 1) {
                overflow = 65534;
            }
            std::fclose(f);
        }
        std::FILE* map = std::fopen("/proc/self/uid_map", "re");
        if (!map) {
            return std::nullopt;
        }
        bool mapped = false;
        unsigned long inside = 0;
        unsigned long outside = 0;
        unsigned long count = 0;
        while (std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3) {
            mapped = mapped || (overflow >= inside && overflow - inside < count);
        }
        std::fclose(map);
        return mapped ? std::nullopt : std::optional<uid_t>(static_cast<uid_t>(overflow));
    }();
    return unmappedOwner && uid == *unmappedOwner;
}

// Empty when nobody but us (or root) could put anything into the folder or take anything
// out of it.
QString distrust(const struct stat& st) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0 && !ownerOutsideOurNamespace(st.st_uid)) {
        return QStringLiteral("it belongs to user %1").arg(userName(st.st_uid));
    }
    const bool othersWrite =
        (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !groupIsOnlyOurs(st.st_gid));
    if (othersWrite && (st.st_mode & S_ISVTX) == 0) {
        return QStringLiteral("other users may write in it");
    }
    return QString();
}

enum class Links { Follow, Refuse };
enum class Create { No, Missing };

// A folder reached from "/" one name at a time, each checked before the next is opened.
struct Walked {
    UniqueFd fd;      // O_PATH descriptor of the folder
    UniqueFd parent;  // and of the one it is in (invalid for "/")
    QByteArray name;  // its name there
    QByteArray path;  // its path, without links ("" for "/")
    struct stat st {};
    Problem problem;
    bool missing = false;  // Create::No and a name on the way is not there

    bool ok() const { return fd.valid(); }
};

QByteArrayList namesOf(const QByteArray& path) {
    QByteArrayList names;
    for (const QByteArray& name : path.split('/')) {
        if (!name.isEmpty() && name != ".") {
            names << name;
        }
    }
    return names;
}

// Opens path through checked folders. Links::Follow follows a symbolic link only when it
// is ours or root's, in a folder already checked (the user's own cache folder may be one);
// Links::Refuse never follows one. Create::Missing makes missing folders 0700.
Walked walk(const QByteArray& path, Links links, Create create) {
    Walked out;
    if (!path.startsWith('/')) {
        out.problem = trustProblem(path, QStringLiteral("it is not an absolute path"));
        return out;
    }
    struct Level {
        UniqueFd fd;
        QByteArray name;
        struct stat st;
    };
    std::vector<Level> levels;
    const auto here = [&levels] {
        QByteArray p;
        for (size_t i = 1; i < levels.size(); ++i) {
            p += '/' + levels[i].name;
        }
        return p;
    };
    {
        UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!root.valid() || ::fstat(root.get(), &st) != 0) {
            out.problem = writeProblem(QByteArray(), errno);
            return out;
        }
        if (const QString why = distrust(st); !why.isEmpty()) {
            out.problem = trustProblem(QByteArray(), why);
            return out;
        }
        levels.push_back({std::move(root), QByteArray(), st});
    }
    const QByteArrayList start = namesOf(path);
    std::deque<QByteArray> rest(start.begin(), start.end());
    int followed = 0;
    while (!rest.empty()) {
        const QByteArray name = rest.front();
        rest.pop_front();
        if (name == "..") {
            if (levels.size() > 1) {
                levels.pop_back();
            }
            continue;
        }
        const int parent = levels.back().fd.get();
        const QByteArray at = here() + '/' + name;
        UniqueFd next(::openat(parent, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid() && errno == ENOENT && create == Create::Missing) {
            if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
                out.problem = writeProblem(here(), errno);
                return out;
            }
            next.reset(::openat(parent, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!next.valid()) {
            const int error = errno;
            out.missing = error == ENOENT;
            out.problem = writeProblem(error == ENOENT ? at : here(), error);
            return out;
        }
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) {
            out.problem = writeProblem(at, errno);
            return out;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == Links::Refuse) {
                out.problem = trustProblem(at, QStringLiteral("it is a symbolic link"));
                return out;
            }
            if (st.st_uid != ::geteuid() && st.st_uid != 0) {
                out.problem = trustProblem(
                    at,
                    QStringLiteral("it is a symbolic link of user %1").arg(userName(st.st_uid)));
                return out;
            }
            if (++followed > kMostLinks) {
                out.problem = writeProblem(at, ELOOP);
                return out;
            }
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(parent, name.constData(), target, sizeof target);
            if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
                out.problem = writeProblem(at, n < 0 ? errno : ENAMETOOLONG);
                return out;
            }
            const QByteArray to(target, static_cast<qsizetype>(n));
            if (to.startsWith('/')) {
                levels.resize(1);
            }
            const QByteArrayList names = namesOf(to);
            rest.insert(rest.begin(), names.begin(), names.end());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            out.problem = {Problem::Kind::Write, shown(at), QStringLiteral("a file is in the way")};
            return out;
        }
        if (const QString why = distrust(st); !why.isEmpty()) {
            out.problem = trustProblem(at, why);
            return out;
        }
        levels.push_back({std::move(next), name, st});
    }
    out.path = here();
    out.st = levels.back().st;
    out.name = levels.back().name;
    out.fd = std::move(levels.back().fd);
    if (levels.size() > 1) {
        out.parent = std::move(levels[levels.size() - 2].fd);
    }
    return out;
}

// The walked folder must be ours, 0700 and writable.
Problem makeItOurs(Walked& w) {
    if (w.st.st_uid != ::geteuid()) {
        return trustProblem(w.path,
                            QStringLiteral("it belongs to user %1").arg(userName(w.st.st_uid)));
    }
    struct statvfs fs {};
    if (::fstatvfs(w.fd.get(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) {
        return writeProblem(w.path, EROFS);
    }
    if (::geteuid() != 0 && (w.st.st_mode & 0700) != 0700) {
        return writeProblem(w.path, EACCES);  // the user's own choice: left as it is
    }
    if ((w.st.st_mode & 077) != 0) {
        // Ours, but made by other means (an older version, the suite): ours alone from now.
        // Through the descriptor: the folder need not be readable.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(w.fd.get());
        if (::chmod(self.constData(), w.st.st_mode & 0700) != 0) {
            return writeProblem(w.path, errno);
        }
        w.st.st_mode &= ~mode_t{077};
    }
    return {};
}

// linux_dirent64, as getdents64 fills it.
struct DirEntry {
    ino64_t ino;
    off64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool isDots(const char* name) noexcept {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes everything in the folder dir is open on (O_RDONLY | O_DIRECTORY). Only system
// calls, so that a signal handler may use it: a link is removed, never followed; a folder
// is entered through its own descriptor, opened without following links, and only on the
// same file system. Passes go on until one sees nothing (removing while reading the folder
// may hide entries from the pass that removes), or one removes nothing.
bool removeAllIn(int dir, int depth) noexcept {
    struct stat self {};
    if (::fstat(dir, &self) != 0) {
        return false;
    }
    for (int pass = 0; pass < 64; ++pass) {
        if (::lseek(dir, 0, SEEK_SET) < 0) {
            return false;
        }
        bool seen = false;
        bool removed = false;
        alignas(8) char buffer[1024];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return false;
            }
            if (n == 0) {
                break;
            }
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const DirEntry*>(buffer + at);
                at += entry->reclen;
                const char* name = entry->name;
                if (isDots(name)) {
                    continue;
                }
                seen = true;
                if (entry->type != DT_DIR) {
                    if (::unlinkat(dir, name, 0) == 0) {
                        removed = true;
                        continue;
                    }
                    if (errno != EISDIR) {
                        continue;
                    }
                }
                const int sub =
                    ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    continue;
                }
                struct stat st {};
                if (depth < kDeepest && ::fstat(sub, &st) == 0 && st.st_dev == self.st_dev) {
                    removeAllIn(sub, depth + 1);
                }
                ::close(sub);
                if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) {
                    removed = true;
                }
            }
        }
        if (!seen) {
            return true;
        }
        if (!removed) {
            return false;
        }
    }
    return false;
}

// This run's private folder. Written under the mutex, read by removeRunFolderNow (which a
// signal handler may call) once `state` says it is there.
enum RunState : int { kNone, kMade, kRemoving, kRemoved };
std::mutex runMutex;
std::atomic<int> runState{kNone};
int runParentFd = -1;
int runFd = -1;
int runLockFd = -1;
char runName[NAME_MAX + 1] = {};
QString runPath;
// The warning line said when runPath was made.
QString runNotice;

void atProgramEnd() {
    // Suites write into their profiles until they are gone.
    killAllSuiteProcessGroups();
    removeRunFolderNow();
}

QString programName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("tessaloom") : name;
}

// Removes what runs of ours that were killed left in folder: their private folders, known
// by a lock that nobody holds any more (a live run holds its own until it ends).
void sweepLeftovers(int folder) {
    UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = readable.valid() ? ::fdopendir(readable.get()) : nullptr;
    if (!listing) {
        return;
    }
    readable.release();
    const size_t prefix = std::strlen(kRunPrefix);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, kRunPrefix, prefix) != 0 ||
            std::strlen(entry->d_name) != prefix + 6) {
            continue;
        }
        UniqueFd dir(::openat(::dirfd(listing), entry->d_name,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0) {
            continue;
        }
        UniqueFd lock(::openat(dir.get(), kRunLock, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;  // alive, or still being made
        }
        if (removeAllIn(dir.get(), 0)) {
            ::unlinkat(::dirfd(listing), entry->d_name, AT_REMOVEDIR);
        }
    }
    ::closedir(listing);
}

// Makes this run's private folder; the caller holds runMutex.
QString makeRunFolder(const Problem& why) {
    const QByteArray temp = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    const auto refuse = [&why](const Problem& problem) {
        throw SuiteFolderError(
            why.folder,
            QStringLiteral("The folder %1, and no private folder can be made instead: "
                           "%2.")
                .arg(why.sentence(), problem.sentence()),
            SuiteFolderError::WholeMessage{});
    };
    Walked parent = walk(temp, Links::Follow, Create::No);
    if (!parent.ok()) {
        refuse(parent.problem);
    }
    sweepLeftovers(parent.fd.get());
    QByteArray pattern = parent.path + '/' + kRunPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        refuse(writeProblem(parent.path, errno));
    }
    const QByteArray name = pattern.mid(parent.path.size() + 1);
    UniqueFd dir(::openat(parent.fd.get(), name.constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700) {
        refuse(trustProblem(pattern, QStringLiteral("it is not the folder made for this run")));
    }
    // Locked before it has its name, so that a sweep never sees it unlocked.
    UniqueFd lock(::openat(dir.get(), "run.lock.new",
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid() || ::flock(lock.get(), LOCK_EX) != 0 ||
        ::renameat(dir.get(), "run.lock.new", dir.get(), kRunLock) != 0) {
        const Problem problem = writeProblem(pattern, errno);
        removeAllIn(dir.get(), 0);
        ::unlinkat(parent.fd.get(), name.constData(), AT_REMOVEDIR);
        refuse(problem);
    }
    for (int* fd : {&runParentFd, &runFd, &runLockFd}) {
        if (*fd >= 0) {
            ::close(*fd);
        }
    }
    runParentFd = parent.fd.release();
    runFd = dir.release();
    runLockFd = lock.release();
    std::memcpy(runName, name.constData(), static_cast<size_t>(name.size()) + 1);
    runPath = decodeFileName(pattern);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(atProgramEnd); });
    runState.store(kMade);
    runNotice = QStringLiteral(
                    "%1: the cache folder %2 is not used: %3; LibreOffice's profile is kept "
                    "in %4 for this run only")
                    .arg(programName(), printableFileName(usualSuiteCacheFolder()), why.sentence(),
                         printableFileName(runPath));
    qWarning().noquote() << runNotice;
    return runPath;
}

}  // namespace

QString usualSuiteCacheFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/Brovantis/Tessaloom");
}

QString suiteCacheFolder() {
    std::lock_guard lock(runMutex);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    Problem problem;
    if (cache.isEmpty()) {
        problem = {Problem::Kind::Write, QStringLiteral("HOME"), QStringLiteral("it is not set")};
    } else {
        // The user's cache folder may be a link of theirs; the folders below it are ours.
        Walked home = walk(encodeFileName(cache), Links::Follow, Create::Missing);
        if (home.ok()) {
            const QByteArray usual = home.path + "/Brovantis/Tessaloom";
            Walked ours = walk(usual, Links::Refuse, Create::Missing);
            problem = ours.ok() ? makeItOurs(ours) : ours.problem;
            if (!problem.any()) {
                return decodeFileName(usual);
            }
        } else {
            problem = home.problem;
        }
    }
    if (runState.load() == kMade) {
        return runPath;
    }
    return makeRunFolder(problem);
}

void makeOwnFolder(const QString& folder) {
    Walked w = walk(encodeFileName(folder), Links::Refuse, Create::Missing);
    const Problem problem = w.ok() ? makeItOurs(w) : w.problem;
    if (problem.any()) {
        throw SuiteFolderError(problem.folder,
                               QStringLiteral("The folder %1.").arg(problem.sentence()),
                               SuiteFolderError::WholeMessage{});
    }
}

bool emptyOwnFolder(const QString& folder) {
    Walked w = walk(encodeFileName(folder), Links::Refuse, Create::No);
    if (!w.ok()) {
        return w.missing;
    }
    if (w.st.st_uid != ::geteuid()) {
        return false;
    }
    UniqueFd readable(::openat(w.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.valid() && removeAllIn(readable.get(), 0);
}

bool removeOwnFolder(const QString& folder) {
    Walked w = walk(encodeFileName(folder), Links::Refuse, Create::No);
    if (!w.ok()) {
        return w.missing;
    }
    if (w.st.st_uid != ::geteuid() || !w.parent.valid()) {
        return false;
    }
    UniqueFd readable(::openat(w.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.valid() && removeAllIn(readable.get(), 0) &&
           ::unlinkat(w.parent.get(), w.name.constData(), AT_REMOVEDIR) == 0;
}

QString runFolder() {
    std::lock_guard lock(runMutex);
    return runState.load() == kMade ? runPath : QString();
}

QString runFolderNotice() {
    std::lock_guard lock(runMutex);
    return runState.load() == kMade ? runNotice : QString();
}

void removeRunFolderNow() noexcept {
    int expected = kMade;
    if (!runState.compare_exchange_strong(expected, kRemoving)) {
        return;
    }
    const int savedErrno = errno;
    removeAllIn(runFd, 0);
    ::unlinkat(runParentFd, runName, AT_REMOVEDIR);
    runState.store(kRemoved);
    errno = savedErrno;
}

}  // namespace tsl
