#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace tsl {

// What a copy may take: a file larger than maxBytes (the suite's memory bound; 0: no
// bound), or than the free space of the staging folder's file system less a margin, is
// refused before anything is written, and a copy still going at the deadline, or once givenUp
// says so, is given up.
struct StagingBounds {
    int64_t maxBytes = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> givenUp;
};

// A copy of a workbook inside the suite's own profile, where the suite may read it (it may
// read nothing of the user's, see SuiteFileSandbox); removed with this object. Its name is
// ours, with the file's extension, which type detection looks at: the user's name may hold any
// bytes and be as long as a name can be, and the suite needs neither. Copies go to numbered
// folders that are kept between files: making and removing a folder for each file costs far
// more than the copy itself on some file systems.
class StagedFile {
public:
    // Opens the user's file at source without blocking on what stands there (see
    // openUserFile) and copies it. Throws SuiteError when there is no regular file there that
    // can be read, or the copy cannot be made.
    StagedFile(const QString& source, const QString& stagingFolder,
               const StagingBounds& bounds = StagingBounds());
    // Copies the regular file open for reading at fd (left open, its offset as it was), whose
    // name is name (a path will do: only its last part counts), e.g. a descriptor a client
    // handed over. Throws SuiteError unless fd is a regular file that can be copied.
    StagedFile(int fd, const QString& name, const QString& stagingFolder,
               const StagingBounds& bounds = StagingBounds());
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& path() const { return path_; }

    // The name of sheet index as the user's file gives it: the suite names the one sheet of a
    // text file after the file it loaded, the copy; that sheet takes the user's file's name.
    QString sheetName(int32_t index, const QString& nameFromSuite) const;

    // Removes what a suite that ended without cleaning up left in stagingFolder.
    static void clear(const QString& stagingFolder);

    // The free space a copy of so many bytes (of data) needs: the copy and a margin, for the
    // suite's own temporary files and everyone else on the file system.
    static int64_t spaceNeeded(int64_t bytes) { return bytes + kFreeSpaceMargin; }
    static constexpr int64_t kFreeSpaceMargin = int64_t{32} << 20;

private:
    void copyFrom(int fd, const QString& name, const QString& stagingFolder,
                  const StagingBounds& bounds);

    QString path_;
    QString sheetName_;  // the user's file's, for the sheet the suite names after the file
};

}  // namespace tsl
