/*
 * Records each held file's made-up path against its descriptor in one process-wide map, guarded by
 * a mutex, from construction until destruction; heldDescriptor looks the path up there.
 */
#include "sheets/HeldFile.h"

#include <QHash>

#include <mutex>

#include <unistd.h>

namespace tsl {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

QHash<QString, int>& registry() {
    static QHash<QString, int> held;
    return held;
}

}  // namespace

HeldFile::HeldFile(int fd, const QString& name)
    : fd_(fd), path_(QStringLiteral("/proc/self/fd/%1/%2").arg(fd).arg(name)) {
    std::lock_guard lock(registryMutex());
    registry().insert(path_, fd_);
}

HeldFile::~HeldFile() {
    {
        std::lock_guard lock(registryMutex());
        registry().remove(path_);
    }
    ::close(fd_);
}

int heldDescriptor(const QString& path) {
    std::lock_guard lock(registryMutex());
    return registry().value(path, -1);
}

}  // namespace tsl
