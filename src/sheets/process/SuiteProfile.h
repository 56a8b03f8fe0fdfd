#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>

namespace tsl {

// A private suite profile kept in the user's cache folder between runs (making one
// costs about a second at every start), or in this run's private folder where that cannot
// be used (see OwnFolder.h). Each is guarded by a lock file, so that two instances of the
// program running at once take different profiles.
class SuiteProfile {
public:
    // Takes the first free profile; throws SuiteError when none can be locked.
    SuiteProfile();
    ~SuiteProfile();
    SuiteProfile(const SuiteProfile&) = delete;
    SuiteProfile& operator=(const SuiteProfile&) = delete;

    const QString& folder() const { return folder_; }
    // Removes the profile's contents so that the suite makes a fresh one.
    void wipe();
    // The suite's temporary folder (its TMPDIR), made with the profile.
    QString tempFolder() const;
    // Empties it.
    void clearTemp() noexcept;
    // Records in the profile that the installed suite version has already started once:
    // otherwise every start of a killed-not-closed suite repeats its first-start work
    // (graphics self-tests, several seconds). Does nothing when it cannot tell.
    void markVersionSeen(const QString& programFolder);

    // Removes the profile locks that programs ended by a crash or SIGKILL left.
    static void removeStaleLocks();

    // The folder all profiles live in (suiteCacheFolder()).
    static QString baseFolder();
    // The installed suite's version ("7.4") from its registry, empty when it cannot tell.
    static QByteArray installedVersion(const QString& programFolder);

private:
    static QByteArray cachedInstalledVersion(const QString& programFolder);

    QString folder_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tsl
