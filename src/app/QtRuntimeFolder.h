#pragma once

#include <QByteArray>

namespace tsl {

// Without a usable XDG_RUNTIME_DIR, Qt makes its own fallback (<temp>/runtime-<user>) and
// leaves it behind. Made before the application object and ended after it: removes that
// folder when it was not there at the start and nothing was put in it since.
class QtRuntimeFolderCleanup {
public:
    QtRuntimeFolderCleanup();
    ~QtRuntimeFolderCleanup();
    QtRuntimeFolderCleanup(const QtRuntimeFolderCleanup&) = delete;
    QtRuntimeFolderCleanup& operator=(const QtRuntimeFolderCleanup&) = delete;

    // The folder Qt would fall back to, whether it exists or not.
    static QByteArray fallbackFolder();

private:
    QByteArray ours_;  // empty when there is nothing of ours to remove
};

}  // namespace tsl
