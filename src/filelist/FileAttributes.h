#pragma once

#include <QString>

// The attribute bits that the folder scan reasons with, read from a POSIX file system.
//
//   hidden     the name starts with "."
//   system     the path lies on a kernel pseudo file system (/proc, /sys, /dev and the
//              like): nothing there is a document a user would mean
//   directory  stat() (following links) says directory
//   archive    every regular file carries it, as freshly written files do elsewhere
//   read-only  the owner's write bit is clear
//   reparse    the path itself is a symbolic link
namespace tsl {

enum FileAttribute : unsigned {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrDirectory = 16,
    kAttrArchive = 32,
    kAttrReparsePoint = 1024,
};

// The bits of a path; ok is false when the path cannot be examined.
struct Attributes {
    bool ok = false;
    unsigned bits = 0;
    bool has(unsigned bit) const { return ok && (bits & bit) != 0; }
};

Attributes GetAttributes(const QString& path) noexcept;

// The same bits from what one stat() (links followed) of an entry called name told, for
// callers that already hold it. isLink: the entry itself is a symbolic link.
unsigned AttributeBits(const QByteArray& name, unsigned mode, bool isLink, bool pseudo);

// A folder no one would mean to scan: one on a kernel pseudo file system. The root folder
// of the whole tree never counts.
bool IsProtectedFolder(const QString& path) noexcept;
// The same for a folder whose device is known (from a stat of it already made).
bool IsProtectedFolder(const QString& path, unsigned long long device) noexcept;

// True when a file or folder with this device number lives on a kernel pseudo file system;
// samplePath is any path on that device (used to ask the file system for its type).
bool IsPseudoFileSystem(unsigned long long device, const QString& samplePath) noexcept;

// The platform's limits that take the place of the 260-character ones.
qsizetype MaxPathBytes();
qsizetype MaxNameBytes();
// Length of path in the bytes the file system sees.
qsizetype NativeLength(const QString& path);

}  // namespace tsl
