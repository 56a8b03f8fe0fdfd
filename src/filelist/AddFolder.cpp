#include "filelist/AddFolder.h"

#include "common/ErrorReport.h"
#include "common/FileNames.h"
#include "common/UniqueFd.h"
#include "filelist/FileAttributes.h"
#include "filelist/FilePattern.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl {

namespace {

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QString withoutTrailingSlash(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) {
        f.chop(1);
    }
    return f;
}

bool call(const WalkYield& yield) {
    return !yield || yield();
}

bool isDenied(int err) {
    return err == EACCES || err == EPERM;
}

bool isGone(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Undoes the octal escapes of a path in /proc/self/mountinfo (\040 for a blank, ...).
std::string unescapeMountPath(const char* text) {
    std::string out;
    for (const char* p = text; *p;) {
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' &&
            p[3] >= '0' && p[3] <= '7') {
            out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 4;
        } else {
            out += *p++;
        }
    }
    return out;
}

// The folders that hold a mount point, as the mount table stands when a walk starts. A plain
// file's entry in any other folder lies on the folder's own file system, so it needs no stat
// of its own to rule out a pseudo file system: that keeps the walk of a large tree close to
// the cost of reading its folders.
class MountPointFolders {
public:
    bool mayHoldOne(const FileId& folder) const { return !known_ || folders_.count(folder) != 0; }

    MountPointFolders() {
        FILE* f = std::fopen("/proc/self/mountinfo", "re");
        if (!f) {
            return;
        }
        char* line = nullptr;
        size_t size = 0;
        bool ok = true;
        while (::getline(&line, &size, f) >= 0) {
            // id parent major:minor root mount-point ...
            char point[4096];
            if (std::sscanf(line, "%*s %*s %*s %*s %4095s", point) != 1) {
                ok = false;
                break;
            }
            std::string path = unescapeMountPath(point);
            const size_t slash = path.rfind('/');
            if (path == "/" || slash == std::string::npos) {
                continue;
            }
            path.resize(slash == 0 ? 1 : slash);
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) {
                folders_.insert({st.st_dev, st.st_ino});
            }
        }
        std::free(line);
        std::fclose(f);
        known_ = ok;
    }

private:
    std::set<FileId> folders_;
    bool known_ = false;
};

// One entry of a folder, as read: its name's bytes and what the listing says it is.
struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    bool statted = false;  // mode and device are those of a stat of it (links followed)
    mode_t mode = 0;
    dev_t device = 0;
};

bool byName(const Entry& a, const Entry& b) {
    return a.name < b.name;  // byte by byte, as unsigned bytes
}

// Every entry of an open folder but "." and "..", with symbolic links and entries of unknown
// kind resolved by a stat (dangling links are dropped). Returns 0 or the error that ended the
// listing. Read straight from the descriptor: a DIR stream would cost two more system calls
// and a buffer for every folder of a walk.
int readEntries(int fd, std::vector<Entry>& entries) {
    alignas(struct dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return n == 0 ? 0 : errno;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += e->d_reclen;
            if (e->d_ino == 0 || isDotOrDotDot(e->d_name)) {
                continue;  // (as readdir skips a deleted entry)
            }
            Entry entry;
            entry.name = e->d_name;
            entry.type = e->d_type;
            if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, e->d_name, &st, 0) != 0) {
                    continue;
                }
                entry.statted = true;
                entry.mode = st.st_mode;
                entry.device = st.st_dev;
            }
            entries.push_back(std::move(entry));
        }
    }
}

bool isFolderEntry(const Entry& e) {
    return e.statted ? S_ISDIR(e.mode) : e.type == DT_DIR;
}

bool mayBeRegularFile(const Entry& e) {
    return e.statted ? S_ISREG(e.mode) : e.type == DT_REG;
}

// One folder of the walk.
struct Folder {
    QString path;        // ends with "/"
    bool start = false;  // a starting folder: stays in the list whatever it is
    bool joins = true;   // false: found below but protected, gone or too long
    QStringList files;   // when collecting: the names that pass the file rule, in order
};

// The folder file rule for one entry of an open folder (fd, its stat folderStat).
bool passesFileRule(int fd, const struct stat& folderStat, bool folderPseudo,
                    const MountPointFolders& mounts, const Entry& e, const QString& name,
                    const QString& folderPath) {
    if (name.startsWith(QLatin1Char('~')) || !mayBeRegularFile(e)) {
        return false;
    }
    mode_t mode = e.mode;
    dev_t device = e.device;
    bool statted = e.statted;
    const bool hidden = e.name[0] == '.';
    // A plain file needs a stat of its own only where its mode or its file system could tell
    // against it: a hidden name (writable or not), or a folder that holds a mount point.
    if (!statted &&
        (hidden || folderPseudo || mounts.mayHoldOne({folderStat.st_dev, folderStat.st_ino}))) {
        struct stat st {};
        if (::fstatat(fd, e.name.c_str(), &st, 0) != 0) {
            return false;
        }
        statted = true;
        mode = st.st_mode;
        device = st.st_dev;
    }
    if (statted && !S_ISREG(mode)) {
        return false;
    }
    const bool pseudo =
        statted ? IsPseudoFileSystem(device, JoinPath(folderPath, name)) : folderPseudo;
    if (pseudo) {
        return false;
    }
    bool isLink = e.type == DT_LNK;
    if (e.type == DT_UNKNOWN) {
        struct stat lst {};
        isLink =
            ::fstatat(fd, e.name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode);
    }
    // Without a stat the name is not hidden, so its mode cannot make the rule's one exception.
    return AttributeBits(
               QByteArray::fromRawData(e.name.data(), static_cast<qsizetype>(e.name.size())),
               statted ? mode : (S_IFREG | S_IWUSR), isLink,
               pseudo) != (kAttrHidden | kAttrArchive);
}

// One walk: the folders already reached (so that links and bind mounts cannot lead round
// in circles), whether the caller asked to stop, and, when collecting, the file patterns.
class Walk {
public:
    Walk(const WalkYield& yield, const WalkRefused& refused, const FilePatterns* patterns)
        : yield_(yield),
          refused_(refused),
          patterns_(patterns),
          trap_(QString::fromLatin1(kWalkLocation), QString::fromLatin1(kWalkLocationPrefix)) {}

    bool stopped() const { return stopped_; }

    // Appends to folders every walkable folder below them, level by level.
    void run(std::vector<Folder>& folders) {
        for (Folder& f : folders) {
            f.start = true;
            struct stat st {};
            if (::stat(encodeFileName(f.path).constData(), &st) == 0) {
                visited_.insert({st.st_dev, st.st_ino});
            }
        }
        std::vector<Folder> level = walkLevel(folders);
        while (!level.empty() && !stopped_) {
            std::vector<Folder> below = walkLevel(level);
            // Each level joins the list after it has been listed; protected and vanished
            // folders stay out.
            for (Folder& f : level) {
                trap_.step(110, [&] {
                    if (f.joins && yield()) {
                        folders.push_back(std::move(f));
                    }
                });
                if (stopped_) {
                    break;
                }
            }
            level = std::move(below);
        }
    }

private:
    bool yield() {
        if (!stopped_ && !call(yield_)) {
            stopped_ = true;
        }
        return !stopped_;
    }

    void refuse(const Folder& f, int err) {
        if (refused_) {
            refused_(withoutTrailingSlash(f.path), err);
        }
    }

    // Examines each folder of level; returns the next level. Folders whose listing was
    // refused or that were reached before are removed from level.
    std::vector<Folder> walkLevel(std::vector<Folder>& level) {
        std::vector<Folder> next;
        std::vector<Folder> kept;
        kept.reserve(level.size());
        for (Folder& f : level) {
            if (stopped_) {
                break;
            }
            bool keep = true;
            trap_.step(104, [&] { keep = examine(f, next); });
            if (keep) {
                kept.push_back(std::move(f));
            }
        }
        level = std::move(kept);
        return next;
    }

    // Opens one folder, lists it once (its subfolders into next; when collecting, its files
    // that pass the rule into f.files). Returns false when it must leave the list.
    bool examine(Folder& f, std::vector<Folder>& next) {
        if (NativeLength(f.path) >= MaxPathBytes()) {
            f.joins = false;
            return true;
        }
        const QByteArray native = encodeFileName(f.path);
        const UniqueFd dir(
            ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (dir.get() < 0) {
            const int err = errno;
            if (isGone(err)) {
                f.joins = false;  // not a folder (any more): nothing to list
                return true;
            }
            if (!yield()) {
                return true;
            }
            refuse(f, err);
            return !isDenied(err);
        }
        const int fd = dir.get();
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            f.joins = false;
            return true;
        }
        if (!f.start && !visited_.insert({st.st_dev, st.st_ino}).second) {
            return false;  // reached before, through another name
        }
        if (!yield()) {
            return true;
        }
        // A chosen folder keeps its own files; a protected one found below is not joined.
        const bool isProtected = IsProtectedFolder(f.path, st.st_dev);
        if (isProtected && !f.start) {
            f.joins = false;
            return true;
        }
        std::vector<Entry> entries;
        if (const int err = readEntries(fd, entries); err != 0) {
            if (isGone(err)) {
                return false;
            }
            refuse(f, err);
            if (isDenied(err)) {
                return false;
            }
        }
        std::sort(entries.begin(), entries.end(), byName);
        if (!isProtected) {
            addSubfolders(f, entries, next);
        }
        if (patterns_ && !stopped_) {
            addFiles(f, fd, st, entries);
        }
        return true;
    }

    void addSubfolders(const Folder& f, const std::vector<Entry>& entries,
                       std::vector<Folder>& next) {
        for (const Entry& e : entries) {
            if (!isFolderEntry(e)) {
                continue;
            }
            if (!yield()) {
                return;
            }
            // Any bytes: the name goes back to the same bytes (see FileNames.h).
            const QString name = decodeFileName(QByteArray::fromStdString(e.name));
            if (static_cast<qsizetype>(e.name.size()) > MaxNameBytes() || HasOddCharacters(name) ||
                name.contains(QLatin1Char('?'))) {
                continue;
            }
            Folder below;
            below.path = f.path + name + QLatin1Char('/');
            next.push_back(std::move(below));
        }
    }

    void addFiles(Folder& f, int fd, const struct stat& st, const std::vector<Entry>& entries) {
        const QString folderPath = withoutTrailingSlash(f.path);
        const bool folderPseudo = IsPseudoFileSystem(st.st_dev, folderPath);
        for (const Entry& e : entries) {
            if (isFolderEntry(e) || !mayBeRegularFile(e)) {
                continue;
            }
            const QString name = decodeFileName(QByteArray::fromStdString(e.name));
            if (!mounts_) {
                mounts_ = std::make_unique<MountPointFolders>();
            }
            if (patterns_->matches(name) &&
                passesFileRule(fd, st, folderPseudo, *mounts_, e, name, folderPath)) {
                f.files.append(name);
            }
        }
    }

    const WalkYield& yield_;
    const WalkRefused& refused_;
    const FilePatterns* patterns_;
    Trap trap_;
    std::set<FileId> visited_;
    std::unique_ptr<MountPointFolders> mounts_;  // read when the first file is met
    bool stopped_ = false;
};

std::vector<Folder> foldersOf(const QStringList& paths) {
    std::vector<Folder> folders;
    folders.reserve(static_cast<size_t>(paths.size()));
    for (const QString& p : paths) {
        Folder f;
        f.path = p;
        folders.push_back(std::move(f));
    }
    return folders;
}

}  // namespace

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

bool IsExistingFile(const QString& path) noexcept {
    try {
        if (path.isEmpty()) {
            return false;
        }
        struct stat st {};
        if (::stat(encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return false;
        }
        return !IsPseudoFileSystem(st.st_dev, path);
    } catch (...) {
        return false;
    }
}

bool IsDirectory(const QString& path) noexcept {
    return GetAttributes(path).has(kAttrDirectory);
}

bool HasOddCharacters(const QString& name) {
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == 0xFFFD) {
            return true;
        }
    }
    return false;
}

QStringList FindFiles(const QString& folder, const QString& pattern) {
    QStringList names;
    const QString base = folder.isEmpty() ? QStringLiteral("/") : folder;
    const UniqueFd dir(
        ::open(encodeFileName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (dir.get() < 0) {
        return names;
    }
    std::vector<Entry> entries;
    readEntries(dir.get(), entries);
    std::sort(entries.begin(), entries.end(), byName);
    const int fd = dir.get();
    for (const Entry& e : entries) {
        if (isFolderEntry(e)) {
            continue;
        }
        const QString name = decodeFileName(QByteArray::fromStdString(e.name));
        if (!MatchesPattern(name, pattern)) {
            continue;
        }
        struct stat st {};
        st.st_mode = e.mode;
        st.st_dev = e.device;
        if (!e.statted && ::fstatat(fd, e.name.c_str(), &st, 0) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode) && !IsPseudoFileSystem(st.st_dev, JoinPath(base, name))) {
            names.append(name);
        }
    }
    return names;
}

bool PassesFolderFileRule(const QString& folder, const QString& name) {
    if (name.startsWith(QLatin1Char('~'))) {
        return false;
    }
    const QString path = JoinPath(folder, name);
    if (!IsExistingFile(path)) {
        return false;
    }
    const Attributes a = GetAttributes(path);
    return !(a.ok && a.bits == (kAttrHidden | kAttrArchive));
}

bool GetSubDirectories2016(QStringList& folders, const WalkYield& yield,
                           const WalkRefused& refused) {
    std::vector<Folder> list = foldersOf(folders);
    Walk walk(yield, refused, nullptr);
    walk.run(list);
    folders.clear();
    for (const Folder& f : list) {
        folders.append(f.path);
    }
    return !walk.stopped();
}

QStringList CollectFolderFiles(const QString& folder, const QString& pattern,
                               const WalkYield& yield) {
    return CollectFolderFiles(folder, QStringList{pattern}, yield, {});
}

QStringList CollectFolderFiles(const QString& folder, const QStringList& patterns,
                               const WalkYield& yield, const WalkRefused& refused) {
    std::vector<Folder> folders =
        foldersOf({folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')});
    const FilePatterns matcher(patterns);
    Walk walk(yield, refused, &matcher);
    walk.run(folders);
    if (walk.stopped()) {
        return {};
    }
    size_t count = 0;
    for (const Folder& f : folders) {
        count += static_cast<size_t>(f.files.size());
    }
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(count));
    for (Folder& f : folders) {
        // JoinPath(dir, name) for each name, the folder's part made once.
        const QString dir = JoinPath(withoutTrailingSlash(f.path), QString());
        for (const QString& name : f.files) {
            QString path;
            path.reserve(dir.size() + name.size());
            path += dir;
            path += name;
            paths.append(std::move(path));
        }
        f.files = QStringList();  // its names are copied: room for the next folder's paths
    }
    return paths;
}

}  // namespace tsl
