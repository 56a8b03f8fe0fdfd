#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace tsl::test {

// The suite processes started by process owner (by default this test program): their
// command line names the owner's pipe, which carries its process id, so parallel test
// programs never see each other's.
inline std::vector<pid_t> ourSuiteProcesses(pid_t owner = ::getpid()) {
    const QByteArray marker = "tessaloom-pipe-" + QByteArray::number(owner) + "-";
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        if (cmdline.readAll().contains(marker)) {
            // A zombie still shows its command line until reaped: that counts as left over.
            found.push_back(pid);
        }
    }
    return found;
}

}  // namespace tsl::test
