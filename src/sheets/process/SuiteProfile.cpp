#include "sheets/process/SuiteProfile.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"
#include "sheets/process/OwnFolder.h"
#include "sheets/process/SuiteSignals.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace tsl {

namespace {

constexpr int kProfileSlots = 32;

QString reasonFor(int error) {
    return error == EACCES || error == EPERM ? QStringLiteral("permission denied")
                                             : QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString SuiteProfile::baseFolder() {
    return suiteCacheFolder();
}

SuiteProfile::SuiteProfile() {
    const QString base = baseFolder();
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const QString folder =
            QStringLiteral("%1/suite-profile-%2").arg(base, QString::number(slot));
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        // A lock left by a program that died is taken over (QLockFile checks the owner).
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            try {
                makeOwnFolder(folder + QStringLiteral("/tmp"));
            } catch (...) {
                lock->unlock();
                throw;
            }
            folder_ = folder;
            lockPath_ = folder + QStringLiteral(".lock");
            // Ended by a signal, we still take the lock with us.
            registerLeftoverFile(lockPath_);
            lock_ = std::move(lock);
            return;
        }
        if (lock->error() == QLockFile::PermissionError) {
            throw SuiteFolderError(base, reasonFor(EACCES));
        }
    }
    throw SuiteError(QStringLiteral("No free office suite profile in %1").arg(base));
}

void SuiteProfile::removeStaleLocks() {
    const QString base = baseFolder();
    for (int slot = 0; slot < kProfileSlots; ++slot) {
        const QString path =
            QStringLiteral("%1/suite-profile-%2.lock").arg(base, QString::number(slot));
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Taken only when its owner is gone (QLockFile checks); unlocking removes it.
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
        }
    }
}

SuiteProfile::~SuiteProfile() {
    forgetLeftoverFile(lockPath_);
}

void SuiteProfile::markVersionSeen(const QString& programFolder) {
    QFile modifications(folder_ + QStringLiteral("/user/registrymodifications.xcu"));
    if (!modifications.open(QIODevice::ReadOnly)) {
        return;  // not made yet: the first start makes it
    }
    QByteArray xml = modifications.readAll();
    modifications.close();
    const QByteArray version = cachedInstalledVersion(programFolder);
    const QByteArray prop = "<prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">";
    if (version.isEmpty() || xml.contains(prop + "<value>" + version + "</value>")) {
        return;
    }
    // The suite writes one item per line; a mark of an older suite goes.
    QList<QByteArray> lines = xml.split('\n');
    lines.removeIf([&](const QByteArray& line) { return line.contains(prop); });
    xml = lines.join('\n');
    const qsizetype at = xml.lastIndexOf("</oor:items>");
    if (at < 0) {
        return;
    }
    xml.insert(at, "<item oor:path=\"/org.openoffice.Setup/Product\">" + prop + "<value>" +
                       version + "</value></prop></item>\n");
    if (modifications.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        modifications.write(xml);
    }
}

QByteArray SuiteProfile::cachedInstalledVersion(const QString& programFolder) {
    // The registry is large: read once per program folder.
    static std::mutex mutex;
    static QHash<QString, QByteArray> versions;
    std::lock_guard lock(mutex);
    auto it = versions.find(programFolder);
    if (it == versions.end()) {
        it = versions.insert(programFolder, installedVersion(programFolder));
    }
    return *it;
}

QByteArray SuiteProfile::installedVersion(const QString& programFolder) {
    QFile main(programFolder + QStringLiteral("/../share/registry/main.xcd"));
    if (!main.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray xcd = main.readAll();
    // The value sits in the data part, "<prop oor:name="ooSetupVersion">"; the schema part
    // declares the same name earlier with its type and no value.
    const QByteArray key = "<prop oor:name=\"ooSetupVersion\">";
    const qsizetype at = xcd.indexOf(key);
    if (at < 0) {
        return {};
    }
    static const QRegularExpression versionPattern(
        QStringLiteral(R"(^\s*<value>([0-9.]+)</value>)"));
    // Only the few characters after the key are looked at.
    const auto match = versionPattern.match(QString::fromUtf8(xcd.mid(at + key.size(), 200)));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

void SuiteProfile::wipe() {
    if (!emptyOwnFolder(folder_)) {
        throw SuiteFolderError(folder_, QStringLiteral("what it holds could not be removed"));
    }
    makeOwnFolder(tempFolder());
}

void SuiteProfile::clearTemp() noexcept {
    // What a suite killed rather than closed leaves there (lu*.tmp of every start).
    try {
        emptyOwnFolder(tempFolder());
    } catch (...) {
    }
}

QString SuiteProfile::tempFolder() const {
    return folder_ + QStringLiteral("/tmp");
}

}  // namespace tsl
