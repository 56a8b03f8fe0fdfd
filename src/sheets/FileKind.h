#pragma once

#include "common/UniqueFd.h"

#include <QString>

#include <chrono>
#include <functional>

#include <sys/stat.h>

// What stands at a path before a reader loads it, found without ever blocking on it: a named
// pipe would block an open for reading until someone writes, a device is no workbook, and the
// name may be exchanged for either of them between a look and an open.
namespace tsl {

enum class FileKind { Readable, Missing, Folder, NotRegular, Unreadable };

struct FileCheck {
    FileKind kind = FileKind::Readable;
    QString problem;  // what to tell the user; empty when Readable
};

// A user's file open for reading, and what it is.
struct OpenedFile {
    FileCheck check;
    UniqueFd fd;  // open for reading only when check.kind is Readable
    struct stat st {};
};

// How long opening may wait for a program that holds the file (a lease makes an open wait
// until it lets go), and a poll that gives up sooner (no one waits for the file any more).
struct OpenBound {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> givenUp;
};

// Opens the file at path for reading, following links, and never blocks on what it finds: the
// path is opened with O_PATH (which opens nothing: no named pipe waits, no device wakes), what
// the descriptor stands for is looked at, and only a regular file is opened for reading, through
// that same descriptor (an exchange of names meanwhile changes nothing), without blocking.
OpenedFile openUserFile(const QString& path, const OpenBound& bound = {});

// What an open descriptor stands for, as openUserFile tells it (Readable for a regular file).
FileCheck kindOfFile(const struct stat& st);

// The same look, for a path; the file is closed again.
FileCheck checkFile(const QString& path);

// Throws SuiteError with the problem unless the file is there and can be read. A missing file
// passes when missingIsFine (the loader then says so in its own words).
void refuseUnreadableFile(const QString& path, bool missingIsFine = false);

}  // namespace tsl
