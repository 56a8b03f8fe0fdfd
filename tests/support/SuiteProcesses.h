#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

// The pipe folders of the suites of process owner (/tmp/tsl-<owner>-XXXXXX): there while a
// suite runs, removed with it.
inline QStringList ourPipeFolders(pid_t owner = ::getpid()) {
    QStringList found;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        const QDir dir(QString::fromLatin1(folder));
        const QString pattern = QStringLiteral("tsl-%1-*").arg(owner);
        for (const QString& name : dir.entryList({pattern}, QDir::Dirs | QDir::Hidden)) {
            found << dir.filePath(name);
        }
    }
    return found;
}

// Pipe socket files of the suites of process owner: in their pipe folders, or in the
// temporary folder where the system gives them none (a killed suite leaves its sockets
// behind; we remove them when we reap the suite).
inline QStringList ourLeftoverPipeSockets(pid_t owner = ::getpid()) {
    QStringList found;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        const QDir dir(QString::fromLatin1(folder));
        const QString pattern =
            QStringLiteral("OSL_PIPE_%1_tessaloom-pipe-%2-*").arg(::getuid()).arg(owner);
        for (const QString& name : dir.entryList({pattern}, QDir::System | QDir::Files)) {
            found << dir.filePath(name);
        }
    }
    for (const QString& folder : ourPipeFolders(owner)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
            found << dir.filePath(name);
        }
    }
    return found;
}

}  // namespace tsl::test
