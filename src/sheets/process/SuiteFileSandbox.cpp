#include "sheets/process/SuiteFileSandbox.h"

#include "common/FileNames.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tsl {

namespace {

// Newer than the headers of some systems.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

constexpr unsigned long long kRead =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr unsigned long long kFileRights =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
    LANDLOCK_ACCESS_FS_TRUNCATE;
// The pipes: their sockets are made and removed there, nothing there is read.
constexpr unsigned long long kSocket =
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_REMOVE_FILE;

int landlockAbi() {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

unsigned long long handledFor(int abi) {
    if (abi < 1) {
        return 0;
    }
    unsigned long long rights = LANDLOCK_ACCESS_FS_MAKE_SYM | (LANDLOCK_ACCESS_FS_MAKE_SYM - 1);
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
    return rights;
}

}  // namespace

SuiteFileSandbox::SuiteFileSandbox(const QString& programFolder, const QString& profileFolder,
                                   const QStringList& readableFolders,
                                   const QStringList& socketFolders) {
    handled_ = handledFor(landlockAbi());
    if (handled_ == 0) {
        return;
    }
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = handled_;
    const long fd = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (fd < 0) {
        return;
    }
    ruleset_ = static_cast<int>(fd);

    // The system: programs, libraries, configuration, fonts, process and device information.
    for (const char* folder : {"/usr", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/bin",
                               "/sbin", "/proc", "/sys", "/var/cache/fontconfig"}) {
        allow(QString::fromLatin1(folder), kRead);
    }
    for (const char* device : {"/dev/null", "/dev/random", "/dev/urandom"}) {
        allow(QString::fromLatin1(device), kFileRights);
    }
    // The suite's installation wherever it lives, and ours (parts of ours may run in it).
    allow(QFileInfo(programFolder + QStringLiteral("/..")).canonicalFilePath(), kRead);
    if (QCoreApplication::instance()) {
        allow(QCoreApplication::applicationDirPath(), kRead);
    }
    for (const QString& folder : readableFolders) {
        allow(folder, kRead);
    }
    allow(profileFolder, handled_);
    for (const QString& folder : socketFolders) {
        allow(folder, kSocket);
    }
}

SuiteFileSandbox::~SuiteFileSandbox() {
    if (ruleset_ >= 0) {
        ::close(ruleset_);
    }
}

void SuiteFileSandbox::allow(const QString& path, unsigned long long access) {
    if (path.isEmpty()) {
        return;
    }
    // The name's own bytes: one that is not UTF-8 would otherwise name another file, and the
    // rule would silently not be made.
    const int fd = ::open(encodeFileName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return;  // not on this system
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        landlock_path_beneath_attr rule{};
        rule.allowed_access = access & handled_ & (S_ISDIR(st.st_mode) ? ~0ULL : kFileRights);
        rule.parent_fd = fd;
        ::syscall(SYS_landlock_add_rule, ruleset_, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    }
    ::close(fd);
}

bool SuiteFileSandbox::applyInChild() const noexcept {
    if (ruleset_ < 0) {
        return true;
    }
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_landlock_restrict_self, ruleset_, 0) == 0;
}

}  // namespace tsl
