#include "app/QtRuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tsl {

namespace {

bool isOwnFolder(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

QByteArray userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return QByteArray();
    }
    return QByteArray(found->pw_name);
}

}  // namespace

QByteArray QtRuntimeFolderCleanup::fallbackFolder() {
    return QFile::encodeName(QDir::tempPath()) + "/runtime-" + userName();
}

QtRuntimeFolderCleanup::QtRuntimeFolderCleanup() {
    // Qt takes the variable's folder when it is one of ours (and makes it 0700 if need be).
    if (isOwnFolder(qgetenv("XDG_RUNTIME_DIR"))) {
        return;
    }
    const QByteArray fallback = fallbackFolder();
    struct stat st {};
    if (::lstat(fallback.constData(), &st) != 0) {
        ours_ = fallback;
    }
}

QtRuntimeFolderCleanup::~QtRuntimeFolderCleanup() {
    // rmdir only: whatever another program of this user put in it in the meantime stays.
    if (isOwnFolder(ours_)) {
        ::rmdir(ours_.constData());
    }
}

}  // namespace tsl
