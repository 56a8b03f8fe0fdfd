#pragma once

#include <QString>

namespace tsl {

// A copy of a workbook inside the suite's own profile, where the suite may read it (it may
// read nothing of the user's, see SuiteFileSandbox). The copy keeps the file's name, which
// type detection and a text file's sheet name depend on, and is removed with this object.
// Copies go to numbered folders that are kept between files: making and removing a folder
// for each file costs far more than the copy itself on some file systems.
class StagedFile {
public:
    // Throws SuiteError when the copy cannot be made.
    StagedFile(const QString& source, const QString& stagingFolder);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& path() const { return path_; }

    // Removes what a suite that ended without cleaning up left in stagingFolder.
    static void clear(const QString& stagingFolder);

private:
    QString path_;
};

}  // namespace tsl
