#include "sheets/process/SuiteMemory.h"

#include "common/FileNames.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace tsl {

int64_t residentBytes(pid_t pid) noexcept {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    text[n] = '\0';
    // "size resident shared ..." in pages.
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    const long long pages = std::strtoll(end, nullptr, 10);
    return pages * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

namespace {

QByteArray readSmall(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
}

// A mountinfo field: spaces, tabs, newlines and backslashes come as \ooo.
QString unescapeField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code > 0 && code < 256) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return decodeFileName(out);
}

// A limit as the file holds it; 0 for none ("max", or v1's "no limit", a number near 2^63).
int64_t limitIn(const QByteArray& text) {
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    constexpr qulonglong kNoLimit = qulonglong{1} << 62;
    return ok && value > 0 && value < kNoLimit ? static_cast<int64_t>(value) : 0;
}

struct Mount {
    QString root;   // the folder of the hierarchy mounted
    QString point;  // where
};

}  // namespace

int64_t cgroupMemoryLimitBytes(const QString& procSelf, const QString& mountRoot) {
    // Where the v2 hierarchy and v1's memory one are mounted.
    Mount v2;
    Mount v1;
    for (const QByteArray& line : readSmall(procSelf + QStringLiteral("/mountinfo")).split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 3 > fields.size()) {
            continue;
        }
        const Mount mount{unescapeField(fields[3]), mountRoot + unescapeField(fields[4])};
        const QByteArray& type = fields[dash + 1];
        if (type == "cgroup2" && v2.point.isEmpty()) {
            v2 = mount;
        } else if (type == "cgroup" && v1.point.isEmpty() &&
                   fields.value(dash + 3).trimmed().split(',').contains("memory")) {
            v1 = mount;
        }
    }
    int64_t lowest = 0;
    // Our group and every group above it up to the mount's top: the lowest limit binds.
    const auto walkUp = [&lowest](const Mount& mount, const QString& group, const QString& file) {
        if (mount.point.isEmpty()) {
            return;
        }
        QString relative;
        if (mount.root == QLatin1String("/")) {
            relative = group;
        } else if (group == mount.root || group.startsWith(mount.root + QLatin1Char('/'))) {
            relative = group.mid(mount.root.size());
        }
        // A group outside what is mounted (a namespace we cannot see out of): its top only.
        QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (;;) {
            const QString folder =
                mount.point + (parts.isEmpty() ? QString() : QLatin1Char('/') + parts.join('/'));
            const int64_t limit = limitIn(readSmall(folder + QLatin1Char('/') + file));
            if (limit > 0 && (lowest == 0 || limit < lowest)) {
                lowest = limit;
            }
            if (parts.isEmpty()) {
                break;
            }
            parts.removeLast();
        }
    };
    for (const QByteArray& line : readSmall(procSelf + QStringLiteral("/cgroup")).split('\n')) {
        // hierarchy-id:controllers:path
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0) {
            continue;
        }
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString group = decodeFileName(line.mid(second + 1));
        if (line.left(first) == "0" && controllers.isEmpty()) {
            walkUp(v2, group, QStringLiteral("memory.max"));
        } else if (controllers.split(',').contains("memory")) {
            walkUp(v1, group, QStringLiteral("memory.limit_in_bytes"));
        }
    }
    return lowest;
}

namespace {

int64_t measureAvailableMemoryMB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const int64_t machineMB =
        pages > 0 && pageSize > 0 ? (static_cast<int64_t>(pages) * pageSize) >> 20 : 8192;
    const int64_t groupMB = cgroupMemoryLimitBytes() >> 20;
    return groupMB > 0 ? std::min(machineMB, groupMB) : machineMB;
}

}  // namespace

int64_t availableMemoryMB() {
    // Asked before every file, and finding it reads the mount table and a file for each level
    // of control groups: a change to the bound is seen within a second, which is soon enough.
    constexpr auto kKeepFor = std::chrono::seconds(1);
    static std::mutex mutex;
    static int64_t kept = 0;
    static std::chrono::steady_clock::time_point measured;
    const std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (kept == 0 || now - measured > kKeepFor) {
        kept = measureAvailableMemoryMB();
        measured = now;
    }
    return kept;
}

int64_t suiteMemoryLimitMB(int suites) {
    const int64_t availableMB = availableMemoryMB();
    // A quarter of it for the whole pool; below the floor a suite could not even start (and
    // would be restarted before every file).
    const int64_t shared = availableMB / 4 / std::max(suites, 1);
    const int64_t defaultMB = std::max(shared, kSuiteMemoryDefaultFloorMB);
    return settings::readPositive(QString::fromLatin1(settings::kSuiteMemoryLimitMB), defaultMB,
                                  kSuiteMemoryMinimumMB, std::max(availableMB, defaultMB));
}

}  // namespace tsl
