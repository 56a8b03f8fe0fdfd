#include "filelist/AddFolder.h"

#include "common/ErrorReport.h"
#include "common/FileNames.h"
#include "filelist/FileAttributes.h"
#include "filelist/FilePattern.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tsl {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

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

enum class ListOutcome { Listed, Denied, NotFound, OtherFailure };

ListOutcome classify(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return ListOutcome::Denied;
        case ENOENT:
        case ENOTDIR:
            return ListOutcome::NotFound;
        default:
            return ListOutcome::OtherFailure;
    }
}

// One walk: the folders already reached (so that links and bind mounts cannot lead round
// in circles) and whether the caller asked to stop.
class Walk {
public:
    explicit Walk(const WalkYield& yield)
        : yield_(yield),
          trap_(QString::fromLatin1(kWalkLocation), QString::fromLatin1(kWalkLocationPrefix)) {}

    bool stopped() const { return stopped_; }

    void markVisited(const QString& folder) {
        struct stat st {};
        if (::stat(encodeFileName(folder).constData(), &st) == 0) {
            visited_.insert({st.st_dev, st.st_ino});
        }
    }

    // Lists the subfolders of one level; returns the next level. Entries of `level` whose
    // listing was refused or whose folder vanished are removed from it.
    QStringList walkLevel(QStringList& level) {
        QStringList next;
        for (qsizetype i = 0; i < level.size() && !stopped_;) {
            bool keep = true;
            trap_.step(104, [&] { keep = examine(level[i], next); });
            if (keep) {
                ++i;
            } else {
                level.removeAt(i);
            }
        }
        return next;
    }

    bool yield() {
        if (!stopped_ && !call(yield_)) {
            stopped_ = true;
        }
        return !stopped_;
    }

    Trap& trap() { return trap_; }

private:
    // Examines one folder entry (ending in "/"); returns false when it must leave the list.
    bool examine(const QString& folder, QStringList& next) {
        if (!IsDirectory(folder) || NativeLength(folder) >= MaxPathBytes()) {
            return true;
        }
        if (!yield()) {
            return true;
        }
        if (IsProtectedFolder(folder)) {
            // Not walked into. A chosen folder keeps its own files; one found below is
            // dropped when its level joins the list.
            return true;
        }
        const ListOutcome outcome = listSubfolders(folder, next);
        return outcome == ListOutcome::Listed || outcome == ListOutcome::OtherFailure;
    }

    ListOutcome listSubfolders(const QString& folder, QStringList& next) {
        const QByteArray native = encodeFileName(folder);
        DirHandle dir(::opendir(native.constData()));
        if (!dir) {
            return classify(errno);
        }
        const int fd = ::dirfd(dir.get());
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir.get());
            if (!e) {
                if (errno != 0) {
                    return classify(errno);
                }
                return ListOutcome::Listed;
            }
            if (isDotOrDotDot(e->d_name)) {
                continue;
            }
            if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) {
                continue;
            }
            struct stat st {};
            if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            if (!yield()) {
                return ListOutcome::Listed;
            }
            // Any bytes: the name goes back to the same bytes (see FileNames.h).
            const QString name = decodeFileName(QByteArray(e->d_name));
            if (static_cast<qsizetype>(std::strlen(e->d_name)) > MaxNameBytes() ||
                HasOddCharacters(name) || name.contains(QLatin1Char('?'))) {
                continue;
            }
            if (!visited_.insert({st.st_dev, st.st_ino}).second) {
                continue;  // reached before, through another name
            }
            next.append(folder + name + QLatin1Char('/'));
        }
    }

    const WalkYield& yield_;
    Trap trap_;
    std::set<FileId> visited_;
    bool stopped_ = false;
};

// FindFiles, optionally with the folder file rule applied, in one pass: one stat per
// matching name (relative to the open folder) serves both the existence test and the
// attributes, which keeps a large tree quick.
QStringList listFiles(const QString& folder, const QString& pattern, bool applyRule) {
    QStringList names;
    const QString base = folder.isEmpty() ? QStringLiteral("/") : folder;
    DirHandle dir(::opendir(encodeFileName(base).constData()));
    if (!dir) {
        return names;
    }
    const int fd = ::dirfd(dir.get());
    while (const dirent* e = ::readdir(dir.get())) {
        if (isDotOrDotDot(e->d_name) || e->d_type == DT_DIR) {
            continue;
        }
        const QString name = decodeFileName(QByteArray(e->d_name));
        if (!MatchesPattern(name, pattern)) {
            continue;
        }
        if (applyRule && name.startsWith(QLatin1Char('~'))) {
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        const bool pseudo = IsPseudoFileSystem(st.st_dev, JoinPath(base, name));
        if (pseudo) {
            continue;
        }
        if (applyRule) {
            bool isLink = e->d_type == DT_LNK;
            if (e->d_type == DT_UNKNOWN) {
                struct stat lst {};
                isLink = ::fstatat(fd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(lst.st_mode);
            }
            if (AttributeBits(e->d_name, st.st_mode, isLink, pseudo) ==
                (kAttrHidden | kAttrArchive)) {
                continue;
            }
        }
        names.append(name);
    }
    return names;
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
    return listFiles(folder, pattern, false);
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

bool GetSubDirectories2016(QStringList& folders, const WalkYield& yield) {
    Walk walk(yield);
    for (const QString& f : folders) {
        walk.markVisited(f);
    }
    QStringList level = walk.walkLevel(folders);
    while (!level.isEmpty() && !walk.stopped()) {
        QStringList below = walk.walkLevel(level);
        // Each level joins the list after it has been listed; protected and vanished
        // folders stay out.
        for (const QString& f : std::as_const(level)) {
            walk.trap().step(110, [&] {
                if (IsDirectory(f) && walk.yield() && !IsProtectedFolder(f)) {
                    folders.append(f);
                }
            });
            if (walk.stopped()) {
                break;
            }
        }
        level = std::move(below);
    }
    return !walk.stopped();
}

QStringList CollectFolderFiles(const QString& folder, const QString& pattern,
                               const WalkYield& yield) {
    QStringList folders{folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    if (!GetSubDirectories2016(folders, yield)) {
        return {};
    }
    QStringList paths;
    for (const QString& f : std::as_const(folders)) {
        const QString dir = withoutTrailingSlash(f);
        for (const QString& name : listFiles(dir, pattern, true)) {
            paths.append(JoinPath(dir, name));
        }
    }
    return paths;
}

}  // namespace tsl
