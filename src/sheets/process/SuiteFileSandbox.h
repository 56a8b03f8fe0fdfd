#pragma once

#include <QString>
#include <QStringList>

namespace tsl {

// Confines a suite's file access to what it needs to run: the system's folders read-only,
// its own profile read-write, and sockets (its pipes) in the folders named for them. A file a
// workbook links to (an image, an object, anything under a user's home) cannot be opened,
// so the workbooks themselves are handed to the suite as copies inside its profile.
// Uses Landlock; where the kernel has none, the suite runs unconfined (available() false).
// Built in the parent; applied in the child between fork and exec.
class SuiteFileSandbox {
public:
    SuiteFileSandbox(const QString& programFolder, const QString& profileFolder,
                     const QStringList& readableFolders = {},
                     const QStringList& socketFolders = {});
    ~SuiteFileSandbox();
    SuiteFileSandbox(const SuiteFileSandbox&) = delete;
    SuiteFileSandbox& operator=(const SuiteFileSandbox&) = delete;

    bool available() const { return ruleset_ >= 0; }

    // In the child: async-signal-safe. Returns false when the rules could not be applied.
    bool applyInChild() const noexcept;

private:
    void allow(const QString& path, unsigned long long access);

    int ruleset_ = -1;
    unsigned long long handled_ = 0;
};

}  // namespace tsl
