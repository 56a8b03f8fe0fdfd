#pragma once

#include <QString>

// What stands at a path before a reader loads it, found without opening it: opening a named
// pipe would block, and a device is no workbook.
namespace tsl {

enum class FileKind { Readable, Missing, Folder, NotRegular, Unreadable };

struct FileCheck {
    FileKind kind = FileKind::Readable;
    QString problem;  // what to tell the user; empty when Readable
};

FileCheck checkFile(const QString& path);

// Throws SuiteError with the problem unless the file is there and can be read. A missing file
// passes when missingIsFine (the loader then says so in its own words).
void refuseUnreadableFile(const QString& path, bool missingIsFine = false);

}  // namespace tsl
