#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

namespace tsl {

// What a copy may take: a file larger than maxBytes (the suite's memory bound; 0: no
// bound), or than the free space of the staging folder's file system less a margin, is
// refused before anything is written, and a copy still going at the deadline is given up.
struct StagingBounds {
    int64_t maxBytes = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// A copy of a workbook inside the suite's own profile, where the suite may read it (it may
// read nothing of the user's, see SuiteFileSandbox). The copy keeps the file's name, which
// type detection and a text file's sheet name depend on, and is removed with this object.
// Copies go to numbered folders that are kept between files: making and removing a folder
// for each file costs far more than the copy itself on some file systems.
class StagedFile {
public:
    // Throws SuiteError when the copy cannot be made.
    StagedFile(const QString& source, const QString& stagingFolder,
               const StagingBounds& bounds = StagingBounds());
    // The same from a file someone else opened (fd stays theirs); the copy is called name.
    StagedFile(int fd, const QString& name, const QString& stagingFolder,
               const StagingBounds& bounds = StagingBounds());
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& path() const { return path_; }

    // Removes what a suite that ended without cleaning up left in stagingFolder.
    static void clear(const QString& stagingFolder);

    // Space kept free on the staging folder's file system.
    static constexpr int64_t kFreeSpaceMargin = int64_t{256} << 20;

private:
    void copy(int in, const QString& name, const QString& stagingFolder,
              const StagingBounds& bounds);

    QString path_;
};

}  // namespace tsl
