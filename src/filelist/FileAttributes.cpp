/*
 * Turns POSIX stat results into the attribute bits and decides which paths lie on kernel pseudo
 * file systems. IsPseudoFileSystem first checks the devices of separately mounted /proc, /sys and
 * /dev. Failing that, it asks statfs once per device and caches the answer. GetAttributes uses it
 * to set the system bit. IsProtectedFolder also counts any path textually under those three roots.
 */
#include "filelist/FileAttributes.h"

#include "common/FileNames.h"

#include <QFile>

#include <climits>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

namespace tsl {

namespace {

#ifndef CGROUP_SUPER_MAGIC
// Fallback values so the switch below still compiles against kernel headers that lack these names.
#define CGROUP_SUPER_MAGIC 0x27e0eb
#endif
#ifndef CONFIGFS_MAGIC
#define CONFIGFS_MAGIC 0x62656570
#endif
#ifndef FUSECTL_SUPER_MAGIC
#define FUSECTL_SUPER_MAGIC 0x65735543
#endif
#ifndef MQUEUE_MAGIC
#define MQUEUE_MAGIC 0x19800202
#endif

// A failed statfs answers false, so an unreadable path counts as an ordinary file system. Off
// Linux the answer is always false.
bool isPseudoType([[maybe_unused]] const QByteArray& native) {
#if defined(__linux__)
    struct statfs fs {};
    if (::statfs(native.constData(), &fs) != 0) {
        return false;
    }
    // The cast gives every case one type, since the type of f_type differs between platforms.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case SELINUX_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BINFMTFS_MAGIC:
        case BPF_FS_MAGIC:
        case NSFS_MAGIC:
        case CONFIGFS_MAGIC:
        case FUSECTL_SUPER_MAGIC:
        case MQUEUE_MAGIC:
            return true;
        default:
            return false;
    }
#else
    return false;
#endif
}

// The devices of /proc, /sys and /dev, when they are mounts of their own (when one is a
// plain folder of the root file system, its device says nothing).
struct WellKnownPseudoDevices {
    // Room for one device per root. count only grows for a root on a device other than that of
    // "/".
    dev_t devices[3] = {};
    int count = 0;
    WellKnownPseudoDevices() {
        struct stat root {};
        // When "/" cannot be examined, no device is recorded and only the statfs check applies.
        if (::stat("/", &root) != 0) {
            return;
        }
        for (const char* p : {"/proc", "/sys", "/dev"}) {
            struct stat st {};
            if (::stat(p, &st) == 0 && st.st_dev != root.st_dev) {
                devices[count++] = st.st_dev;
            }
        }
    }
    bool contains(dev_t d) const {
        for (int i = 0; i < count; ++i) {
            if (devices[i] == d) {
                return true;
            }
        }
        return false;
    }
};

// Matches the root itself or a path continuing with "/", so "/procx" does not count but "/proc/1"
// does.
bool lexicallyUnderPseudoRoot(const QByteArray& native) {
    for (const char* p : {"/proc", "/sys", "/dev"}) {
        const QByteArray root(p);
        if (native == root || native.startsWith(root + '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsPseudoFileSystem(unsigned long long device, const QString& samplePath) noexcept {
    try {
        // Built once, on the first call. Mounts made after that are not seen here.
        static const WellKnownPseudoDevices known;
        if (known.contains(static_cast<dev_t>(device))) {
            return true;
        }
        // One statfs per device: a walk over a large tree asks about a handful of devices.
        static std::mutex mutex;
        // The mutex guards only the cache and is released during the statfs. Two threads may then
        // query the same device, and emplace keeps whichever answer came first.
        static std::unordered_map<unsigned long long, bool> cache;
        {
            std::lock_guard lock(mutex);
            if (auto it = cache.find(device); it != cache.end()) {
                return it->second;
            }
        }
        const bool pseudo = isPseudoType(encodeFileName(samplePath));
        std::lock_guard lock(mutex);
        cache.emplace(device, pseudo);
        return pseudo;
    } catch (...) {
        return false;
    }
}

// For example, a regular file ".bashrc" with mode 0644 that is not a link gives hidden plus
// archive, 2 + 32 = 34. With mode 0444 the read-only bit is added, giving 35.
unsigned AttributeBits(const QByteArray& name, unsigned mode, bool isLink, bool pseudo) {
    unsigned bits = 0;
    if (name.startsWith('.') && name != "." && name != "..") {
        bits |= kAttrHidden;
    }
    if (S_ISDIR(mode)) {
        bits |= kAttrDirectory;
    } else if (S_ISREG(mode)) {
        bits |= kAttrArchive;
    }
    // Only the owner's write bit is consulted; the group and other bits are ignored.
    if ((mode & S_IWUSR) == 0) {
        bits |= kAttrReadOnly;
    }
    if (pseudo) {
        bits |= kAttrSystem;
    }
    if (isLink) {
        bits |= kAttrReparsePoint;
    }
    return bits;
}

Attributes GetAttributes(const QString& path) noexcept {
    Attributes a;
    try {
        if (path.isEmpty()) {
            return a;
        }
        const QByteArray native = encodeFileName(path);
        struct stat st {};
        // stat follows links, so a dangling link fails here and leaves ok false with no bits.
        if (::stat(native.constData(), &st) != 0) {
            return a;
        }
        a.ok = true;
        // Trailing slashes are trimmed before taking the name, so "/home/u/.cfg/" yields ".cfg"
        // and is hidden. "/" stays "/" and yields an empty name.
        QByteArray trimmed = native;
        while (trimmed.size() > 1 && trimmed.endsWith('/')) {
            trimmed.chop(1);
        }
        const qsizetype slash = trimmed.lastIndexOf('/');
        const QByteArray name = slash < 0 ? trimmed : trimmed.mid(slash + 1);
        struct stat lst {};
        // A separate lstat detects the link itself. If it fails, the entry is simply treated as no
        // link.
        const bool isLink = ::lstat(native.constData(), &lst) == 0 && S_ISLNK(lst.st_mode);
        a.bits = AttributeBits(name, st.st_mode, isLink, IsPseudoFileSystem(st.st_dev, path));
    } catch (...) {
        // Resets ok as well, so a half-filled result is never returned.
        a = Attributes{};
    }
    return a;
}

namespace {

// The path as the file system sees it, without trailing or doubled leading slashes.
QByteArray plainFolderPath(const QString& path) {
    QByteArray native = encodeFileName(path);
    while (native.size() > 1 && native.endsWith('/')) {
        native.chop(1);
    }
    // Collapses leading doubled slashes so that "//proc" compares equal to "/proc" in the prefix
    // check.
    while (native.startsWith("//")) {
        native.remove(0, 1);
    }
    return native;
}

}  // namespace

bool IsProtectedFolder(const QString& path) noexcept {
    try {
        const QByteArray native = plainFolderPath(path);
        if (native == "/") {
            return false;
        }
        struct stat st {};
        // A missing path or a non-folder is never protected.
        if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return false;
        }
        return lexicallyUnderPseudoRoot(native) || IsPseudoFileSystem(st.st_dev, path);
    } catch (...) {
        return false;
    }
}

// Trusts the caller's device and makes no stat, so it checks neither existence nor that the path
// is a folder.
bool IsProtectedFolder(const QString& path, unsigned long long device) noexcept {
    try {
        const QByteArray native = plainFolderPath(path);
        if (native == "/") {
            return false;
        }
        return lexicallyUnderPseudoRoot(native) || IsPseudoFileSystem(device, path);
    } catch (...) {
        return false;
    }
}

// Both limits are counted in encoded bytes, like NativeLength.
qsizetype MaxPathBytes() {
    return PATH_MAX;
}
qsizetype MaxNameBytes() {
    return NAME_MAX;
}
qsizetype NativeLength(const QString& path) {
    return encodeFileName(path).size();
}

}  // namespace tsl
