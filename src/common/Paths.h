#pragma once

#include <QString>

namespace tsl {

// True when the file system can report the last-modified time of path (file or folder).
// Never throws.
bool PathExists(const QString& path) noexcept;

// The folder that holds the program's executable (no trailing separator, except a root).
// Tests may point it elsewhere with setProgramFolder.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() joined with a relative name, e.g. besideProgram("Samples").
QString besideProgram(const QString& relative);

}  // namespace tsl
